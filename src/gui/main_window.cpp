/*
 * Builds the operator's export window and serves as both the view and the message boxes of a
 * ui::MainWindowPresenter, which holds the connection, the queries and the decisions. The
 * constructor fills empty services with the standard ones and creates the release-check timer and
 * the presenter. Only then does it build the controls, because the grid's model reads the
 * presenter's preview query. Focus leaving a saved box, Esc while busy and close requests go to
 * the presenter. The presenter answers through the view methods, which fill and read the boxes,
 * enable buttons, keep the grid in step with the preview query, move the progress bar and let the
 * window repaint during long work.
 */
#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <exception>

#include "db/date_time.h"
#include "gui/clipboard.h"
#include "gui/dataset_grid_model.h"
#include "gui/file_manager.h"
#include "gui/release_check.h"
#include "gui/window_dialogs.h"

namespace velora::gui {
namespace {

// Starting size of the whole window in pixels.
constexpr int kOuterWidth = 928;
constexpr int kOuterHeight = 596;
// Fixed height of the panel of boxes above the grid, and the fixed height of each grid row and of
// the column header.
constexpr int kInputPanelHeight = 284;
constexpr int kGridRowHeight = 24;
// FitGridColumns measures at most this many rows and keeps each column width between the two
// bounds below.
constexpr int kSampledRows = 50;
constexpr int kMinColumnWidth = 40;
constexpr int kMaxColumnWidth = 300;
// Interval of timerCekRelease; when it starts is up to the presenter.
constexpr int kReleaseCheckDelayMs = 500;
// How often a long export lets the window repaint.
constexpr qint64 kRepaintIntervalMs = 40;
// How long a waiting database call lets the window handle events each time.
constexpr int kRespondWithinMs = 20;

// Greyed boxes take the colour of an inactive window caption.
const QColor kInactiveCaption(191, 205, 219);

// The window's fixed caption; main appends the program's version to it.
QString Caption() { return QStringLiteral("Export KORDAN VELORA - RELEASE 21.04.2017"); }

// Qt tries the families in order and uses the first one installed, at 8 points.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPointSize(8);
    return font;
}

QString ToQ(const std::string& text) { return QString::fromStdString(text); }
std::string ToStd(const QString& text) { return text.toStdString(); }

vdb::DateTime ToDateTime(const QDate& date) {
    // A date entry always holds a valid date; should one not, the day is
    // today, as the entries default to it.
    const QDate day = date.isValid() ? date : QDate::currentDate();
    // Only the date fields are set; the time fields keep CivilDateTime's defaults.
    vdb::CivilDateTime civil;
    civil.year = day.year();
    civil.month = day.month();
    civil.day = day.day();
    return vdb::EncodeDateTime(civil);
}

// Bounds a 64-bit count to what Qt's int widgets take: -5 gives 0, and 5,000,000,000 gives
// 2,147,483,647.
int ClampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

QLineEdit* NewBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // A shared minimum width so the buttons in each row line up.
    button->setMinimumWidth(96);
    return button;
}

QDateEdit* NewDateEntry(QWidget* parent, const char* name) {
    auto* entry = new QDateEdit(QDate::currentDate(), parent);
    entry->setObjectName(QLatin1String(name));
    entry->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    entry->setCalendarPopup(true);
    entry->setMinimumWidth(104);
    return entry;
}

// Disabling alone would keep the style's own disabled colour; the palette sets the disabled base
// to the inactive-caption colour.
void Grey(QLineEdit* box) {
    box->setEnabled(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, kInactiveCaption);
    box->setPalette(palette);
}

// The label's mnemonic moves focus to buddy when given, else to the field; rows whose field is a
// container widget pass the entry inside it.
void AddRow(QGridLayout* grid, int row, const QString& label, QWidget* field, QWidget* buddy = nullptr) {
    auto* caption = new QLabel(label);
    caption->setBuddy(buddy != nullptr ? buddy : field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
}

// The trailing stretch keeps both buttons at the left edge; the top margin sets them off from the
// row above.
QWidget* ButtonRow(QPushButton* first, QPushButton* second) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch(1);
    return row;
}

}  // namespace

TfrmExport_KORDAN_VELORA::TfrmExport_KORDAN_VELORA(TMainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // Each empty service is filled with the standard one: message boxes, the release-check window
    // and the desktop file manager.
    if (!services_.dialogs) services_.dialogs = std::make_shared<TStandardDialogs>();
    if (!services_.open_release_check) services_.open_release_check = gui::OpenReleaseCheck;
    if (!services_.reveal_file) services_.reveal_file = RevealInFileManager;

    setObjectName(QStringLiteral("frmExport_KORDAN_VELORA"));
    setWindowTitle(Caption());
    setFont(WindowFont());
    resize(kOuterWidth, kOuterHeight);

    // The timer must exist before the presenter, which takes its QtUiTimer adapter by reference;
    // the window owns the QTimer itself.
    timerCekRelease = new QTimer(this);
    timerCekRelease->setObjectName(QStringLiteral("timerCekRelease"));
    timerCekRelease->setInterval(kReleaseCheckDelayMs);
    release_timer_ = std::make_unique<QtUiTimer>(*timerCekRelease);
    // Settings file, protector, clock and the release-address flag pass to the presenter as given.
    ui::MainWindowSetup setup;
    setup.settings_file = services_.settings_file;  // empty: the presenter's rule
    setup.protector = services_.protector;
    setup.clock = services_.clock;
    setup.release_address_configured = services_.release_address_configured;
    ui::MainWindowView& view = *this;
    ui::MessageBoxes& boxes = *this;
    presenter_ = std::make_unique<ui::MainWindowPresenter>(view, boxes, *release_timer_, std::move(setup));
    // Controls come after the presenter because the grid model binds to its preview query. Initial
    // states come last because they set the buttons from the presenter's state.
    BuildControls();
    SetInitialStates();
}

TfrmExport_KORDAN_VELORA::~TfrmExport_KORDAN_VELORA() {
    // A box that loses the focus while the controls are taken down saves
    // nothing.
    for (QLineEdit* box : SavedBoxes()) box->removeEventFilter(this);
    // The grid reads the preview query: let it go before the presenter (and
    // with it the connection and the queries) is destroyed.
    gridExport->setModel(nullptr);
    // Deleted here rather than in Qt's child cleanup, which runs in the QWidget destructor, after
    // presenter_ would already be gone.
    delete grid_model_;
    grid_model_ = nullptr;
    // Reset ahead of every other member, so nothing the presenter holds by reference, such as the
    // release timer's adapter, is destroyed before it.
    presenter_.reset();
}

// ---------------------------------------------------------------- controls

void TfrmExport_KORDAN_VELORA::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopStrip());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(false);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Export"));
    auto* outer = new QWidget(this);
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(4, 4, 4, 4);
    outer_layout->addWidget(PageControl1);
    layout->addWidget(outer, 1);

    auto* page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(BuildInputPanel());

    gridExport = new QTableView(TabSheet1);
    gridExport->setObjectName(QStringLiteral("gridExport"));
    // The model reads the presenter's preview query directly, so the grid shows whatever that
    // query holds.
    grid_model_ = new TDatasetGridModel(&presenter_->Run().PreviewQuery(), this);
    gridExport->setModel(grid_model_);
    // Whole rows select, one at a time, and nothing starts an edit.
    gridExport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridExport->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridExport->setSelectionMode(QAbstractItemView::SingleSelection);
    gridExport->setAlternatingRowColors(true);
    gridExport->setWordWrap(false);
    gridExport->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    gridExport->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row has the fixed grid height, which the operator cannot drag.
    gridExport->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridExport->verticalHeader()->setMinimumSectionSize(kGridRowHeight);
    gridExport->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    gridExport->verticalHeader()->setMinimumWidth(44);
    gridExport->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridExport->horizontalHeader()->setFixedHeight(kGridRowHeight);
    gridExport->horizontalHeader()->setHighlightSections(false);
    // The selection's current row moves the record mark in the vertical header; an invalid index
    // clears it with -1.
    connect(gridExport->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                grid_model_->SetCurrentRow(current.isValid() ? current.row() : -1);
            });
    // Every reset, from Sync or Reload, fits the columns to the new result.
    connect(grid_model_, &QAbstractItemModel::modelReset, this, &TfrmExport_KORDAN_VELORA::FitGridColumns);
    page->addWidget(gridExport, 1);

    // A hidden text box parented to the tab page but not placed in its layout.
    lbloutput = new QPlainTextEdit(TabSheet1);
    lbloutput->setObjectName(QStringLiteral("lbloutput"));
    lbloutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    lbloutput->setVisible(false);

    connect(timerCekRelease, &QTimer::timeout, this, &TfrmExport_KORDAN_VELORA::timerCekReleaseTimer);

    connect(btnCekRelease, &QPushButton::clicked, this, &TfrmExport_KORDAN_VELORA::btnCekReleaseClick);
    connect(btnConnect, &QPushButton::clicked, this, &TfrmExport_KORDAN_VELORA::btnConnectClick);
    connect(btnDisconnect, &QPushButton::clicked, this, &TfrmExport_KORDAN_VELORA::btnDisconnectClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmExport_KORDAN_VELORA::btnPreviewClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmExport_KORDAN_VELORA::btnExportClick);
    // Leaving any of the eight saved boxes saves all of them.
    for (QLineEdit* box : SavedBoxes()) box->installEventFilter(this);
}

QWidget* TfrmExport_KORDAN_VELORA::BuildTopStrip() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    // A fixed-height strip across the top, with the bold label at the left and the release button
    // pushed to the right.
    Panel1->setFixedHeight(41);
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(10, 4, 8, 4);
    Label14 = new QLabel(QStringLiteral("KORDAN menggunakan database ORACLE10"), Panel1);
    Label14->setObjectName(QStringLiteral("Label14"));
    QFont strong = Label14->font();
    strong.setBold(true);
    Label14->setFont(strong);
    btnCekRelease = NewButton(Panel1, "btnCekRelease", QStringLiteral("Cek Release"));
    layout->addWidget(Label14);
    layout->addStretch(1);
    layout->addWidget(btnCekRelease);
    return Panel1;
}

QWidget* TfrmExport_KORDAN_VELORA::BuildInputPanel() {
    Panel3 = new QFrame(TabSheet1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(kInputPanelHeight);
    auto* layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    boxes->addWidget(BuildConnectionBoxes(), 0);
    boxes->addWidget(BuildExportBoxes(), 1);
    layout->addLayout(boxes, 1);
    lblprogress = new QProgressBar(Panel3);
    lblprogress->setObjectName(QStringLiteral("lblprogress"));
    lblprogress->setTextVisible(false);
    lblprogress->setFixedHeight(14);
    layout->addWidget(lblprogress);
    return Panel3;
}

QWidget* TfrmExport_KORDAN_VELORA::BuildConnectionBoxes() {
    auto* frame = new QFrame(Panel3);
    frame->setFrameShape(QFrame::StyledPanel);
    // The connection frame keeps a fixed width; the export frame takes the rest of the row.
    frame->setFixedWidth(340);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(5);

    lblserver = NewBox(frame, "lblserver");
    lbluser = NewBox(frame, "lbluser");
    lblpassw = NewBox(frame, "lblpassw");
    lblpassw->setEchoMode(QLineEdit::Password);
    // "*" as the mask on every style.
    lblpassw->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    lblport = NewBox(frame, "lblport");
    lbldb = NewBox(frame, "lbldb");
    lbldll = NewBox(frame, "lbldll");
    lbldirect = new QCheckBox(QStringLiteral("Direct Native"), frame);
    lbldirect->setObjectName(QStringLiteral("lbldirect"));
    btnConnect = NewButton(frame, "btnConnect", QStringLiteral("Connect"));
    btnDisconnect = NewButton(frame, "btnDisconnect", QStringLiteral("Disconnect"));

    AddRow(grid, 0, QStringLiteral("Server"), lblserver);
    AddRow(grid, 1, QStringLiteral("User"), lbluser);
    AddRow(grid, 2, QStringLiteral("Password"), lblpassw);
    AddRow(grid, 3, QStringLiteral("Port"), lblport);
    AddRow(grid, 4, QStringLiteral("Database / Alias"), lbldb);
    AddRow(grid, 5, QStringLiteral(".DLL"), lbldll);
    grid->addWidget(lbldirect, 6, 1);
    // The stretch row pushes the buttons to the bottom of the frame.
    grid->setRowStretch(7, 1);
    grid->addWidget(ButtonRow(btnConnect, btnDisconnect), 8, 1);
    grid->setColumnStretch(1, 1);
    return frame;
}

QWidget* TfrmExport_KORDAN_VELORA::BuildExportBoxes() {
    auto* frame = new QFrame(Panel3);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(5);

    lbltgl1 = NewDateEntry(frame, "lbltgl1");
    lbltgl2 = NewDateEntry(frame, "lbltgl2");
    auto* period = new QWidget(frame);
    auto* period_layout = new QHBoxLayout(period);
    period_layout->setContentsMargins(0, 0, 0, 0);
    period_layout->addWidget(lbltgl1);
    auto* to = new QLabel(QStringLiteral("to"), period);
    to->setBuddy(lbltgl2);
    period_layout->addWidget(to);
    period_layout->addWidget(lbltgl2);
    period_layout->addStretch(1);

    lblnoinv = NewBox(frame, "lblnoinv");
    lblsls = NewBox(frame, "lblsls");
    lbldirektori = NewBox(frame, "lbldirektori");
    lblseparate = NewBox(frame, "lblseparate");
    // A fixed 48-pixel box; the stretch beside it keeps the box from widening with the frame.
    lblseparate->setFixedWidth(48);
    lblmasterbarang = new QCheckBox(QStringLiteral("Master Barang yang transaksi saja"), frame);
    lblmasterbarang->setObjectName(QStringLiteral("lblmasterbarang"));
    btnPreview = NewButton(frame, "btnPreview", QStringLiteral("Preview"));
    btnExport = NewButton(frame, "btnExport", QStringLiteral("Export to .csv"));

    AddRow(grid, 0, QStringLiteral("Tanggal"), period, lbltgl1);
    AddRow(grid, 1, QStringLiteral("Nomor Faktur/ret %"), lblnoinv);
    AddRow(grid, 2, QStringLiteral("Kode Salesman"), lblsls);
    AddRow(grid, 3, QStringLiteral("Direktori"), lbldirektori);
    auto* separate = new QWidget(frame);
    auto* separate_layout = new QHBoxLayout(separate);
    separate_layout->setContentsMargins(0, 0, 0, 0);
    separate_layout->addWidget(lblseparate);
    separate_layout->addStretch(1);
    AddRow(grid, 4, QStringLiteral("Separate"), separate, lblseparate);
    grid->addWidget(lblmasterbarang, 5, 1);
    grid->setRowStretch(6, 1);
    grid->addWidget(ButtonRow(btnPreview, btnExport), 7, 1);
    grid->setColumnStretch(1, 1);
    return frame;
}

void TfrmExport_KORDAN_VELORA::SetInitialStates() {
    // Server, user, folder and separator start from the defaults, and the password box starts
    // empty. Port, database and .DLL are greyed, and the direct-native box is checked and locked,
    // so those values change only through SetBoxTexts.
    const Settings defaults = DefaultSettings();
    lblserver->setText(ToQ(defaults.server));
    lbluser->setText(ToQ(defaults.user));
    lblpassw->clear();
    lbldirektori->setText(ToQ(defaults.direktori));
    lblseparate->setText(ToQ(defaults.separate));
    Grey(lblport);
    Grey(lbldb);
    Grey(lbldll);
    lbldirect->setChecked(true);
    lbldirect->setEnabled(false);
    lblmasterbarang->setChecked(true);
    lblprogress->setRange(0, 100);
    lblprogress->setValue(0);
    lbloutput->setPlainText(QStringLiteral("lbloutput"));
    // The buttons start as the presenter's run reports them, which also syncs the grid.
    SetButtons(presenter_->Run().Buttons());
}

void TfrmExport_KORDAN_VELORA::FitGridColumns() {
    // Each column as wide as its title and the first rows need, within
    // reason; the operator can still drag any column wider or narrower.
    const QFontMetrics metrics(gridExport->font());
    const QFontMetrics header_metrics(gridExport->horizontalHeader()->font());
    // Only the first 50 rows are measured, so fitting a large result reads few rows.
    const int sample = std::min(grid_model_->rowCount(), kSampledRows);
    for (int column = 0; column < grid_model_->columnCount(); ++column) {
        int width =
            header_metrics.horizontalAdvance(grid_model_->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < sample; ++row)
            width =
                std::max(width, metrics.horizontalAdvance(grid_model_->index(row, column).data().toString()));
        // Example: a title 60 pixels wide and a widest sampled cell of 250 give 266 with the
        // 16-pixel padding; a 400-pixel cell is held to 300, and an empty column gets 40.
        gridExport->setColumnWidth(column, std::clamp(width + 16, kMinColumnWidth, kMaxColumnWidth));
    }
    // A freshly opened result stands on its first record.
    if (grid_model_->rowCount() > 0) gridExport->setCurrentIndex(grid_model_->index(0, 0));
}

// ------------------------------------------------------------- the window

void TfrmExport_KORDAN_VELORA::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres the window on its screen's available area and tells the
    // presenter; later shows do nothing more.
    if (shown_) return;
    shown_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    presenter_->FormShow();
}

void TfrmExport_KORDAN_VELORA::closeEvent(QCloseEvent* event) {
    // The presenter decides whether the window may close.
    if (presenter_->FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TfrmExport_KORDAN_VELORA::keyPressEvent(QKeyEvent* event) {
    // Esc cancels a database call that waits.
    if (event->key() == Qt::Key_Escape && presenter_->Busy()) {
        presenter_->CancelClick();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmExport_KORDAN_VELORA::eventFilter(QObject* watched, QEvent* event) {
    // Installed only on the eight saved boxes.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that moves to another control, not a window or menu that
        // takes it for a moment.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) presenter_->SaveIt();
    }
    // The event always passes on; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------- the view

std::array<QLineEdit*, 8> TfrmExport_KORDAN_VELORA::SavedBoxes() const {
    // The boxes whose texts are saved and restored, the greyed port, database and .DLL boxes among
    // them.
    return {lblserver, lbluser, lblpassw, lbldirektori, lblseparate, lblport, lbldb, lbldll};
}

// Reads the eight saved boxes into Settings, in the same fields SetBoxTexts writes.
Settings TfrmExport_KORDAN_VELORA::BoxTexts() const {
    Settings settings;
    settings.server = ToStd(lblserver->text());
    settings.user = ToStd(lbluser->text());
    settings.password = ToStd(lblpassw->text());
    settings.direktori = ToStd(lbldirektori->text());
    settings.separate = ToStd(lblseparate->text());
    settings.port = ToStd(lblport->text());
    settings.db = ToStd(lbldb->text());
    settings.dll = ToStd(lbldll->text());
    return settings;
}

void TfrmExport_KORDAN_VELORA::SetBoxTexts(const Settings& settings) {
    lblserver->setText(ToQ(settings.server));
    lbluser->setText(ToQ(settings.user));
    lblpassw->setText(ToQ(settings.password));
    lbldirektori->setText(ToQ(settings.direktori));
    lblseparate->setText(ToQ(settings.separate));
    lblport->setText(ToQ(settings.port));
    lbldb->setText(ToQ(settings.db));
    lbldll->setText(ToQ(settings.dll));
}

// The filter dates come from the date entries at day precision; the folder and separator are the
// same boxes the settings save.
TExportRequest TfrmExport_KORDAN_VELORA::ExportRequest() const {
    TExportRequest request;
    request.filter.start_date = ToDateTime(lbltgl1->date());
    request.filter.end_date = ToDateTime(lbltgl2->date());
    request.filter.invoice = ToStd(lblnoinv->text());
    request.filter.salesman = ToStd(lblsls->text());
    request.folder = ToStd(lbldirektori->text());
    request.separator = ToStd(lblseparate->text());
    request.sold_products_only = lblmasterbarang->isChecked();
    return request;
}

void TfrmExport_KORDAN_VELORA::SetButtons(const TButtonStates& buttons) {
    btnConnect->setEnabled(buttons.connect);
    btnDisconnect->setEnabled(buttons.disconnect);
    btnPreview->setEnabled(buttons.preview);
    btnExport->setEnabled(buttons.export_file);
    // A query opened or closed: the grid follows the preview query.
    if (grid_model_ != nullptr) grid_model_->Sync();
}

void TfrmExport_KORDAN_VELORA::ShowProgress(std::int64_t position, std::int64_t max) {
    // Qt shows a busy bar for an empty range, so the maximum is at least 1: max 0 gives an empty
    // 0-of-1 bar. A position past the maximum fills the bar, e.g. 120 of 100 shows 100.
    lblprogress->setMaximum(std::max(1, ClampToInt(max)));
    lblprogress->setValue(std::min(ClampToInt(position), lblprogress->maximum()));
}

void TfrmExport_KORDAN_VELORA::SelectFirstPage() { PageControl1->setCurrentIndex(0); }

void TfrmExport_KORDAN_VELORA::SetExporting(bool exporting) {
    // The grid's rows stay frozen for the whole export; the invalidated clock makes the first
    // KeepPainting repaint at once.
    grid_model_->SetFrozen(exporting);
    if (exporting) paint_clock_.invalidate();
}

void TfrmExport_KORDAN_VELORA::KeepPainting() {
    // Repaints at most once every 40 ms and leaves user input queued; calls at 0, 15 and 45 ms
    // repaint at 0 and at 45.
    if (paint_clock_.isValid() && paint_clock_.elapsed() < kRepaintIntervalMs) return;
    paint_clock_.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExport_KORDAN_VELORA::KeepResponsive() {
    // Input too: Esc reaches keyPressEvent; the presenter ignores any other
    // click while its step runs.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kRespondWithinMs);
}

// Queued with a zero delay, so the close and the presenter's close query it triggers run after the
// current call has returned.
void TfrmExport_KORDAN_VELORA::CloseLater() { QTimer::singleShot(0, this, &QWidget::close); }

// Goes through the service, so a caller can replace the release-check window.
void TfrmExport_KORDAN_VELORA::OpenReleaseCheck() { services_.open_release_check(this); }

void TfrmExport_KORDAN_VELORA::RevealFile(const std::string& path) { services_.reveal_file(ToQ(path)); }

// Copies only when the developer marker exists; failures are swallowed there.
void TfrmExport_KORDAN_VELORA::CopyToClipboard(const std::string& text) { CopyToClipboardIfMarked(text); }

void TfrmExport_KORDAN_VELORA::ShowError(const std::string& message) {
    // Messages go through the dialogs service: standard boxes by default, or the console dialogs
    // that main sets for an unattended run.
    services_.dialogs->ShowError(this, QString::fromUtf8(message));
}

void TfrmExport_KORDAN_VELORA::ShowMessage(const std::string& message) {
    services_.dialogs->ShowMessage(this, QString::fromUtf8(message));
}

void TfrmExport_KORDAN_VELORA::ShowInformation(const std::string& message) {
    services_.dialogs->ShowInformation(this, QString::fromUtf8(message));
}

}  // namespace velora::gui
