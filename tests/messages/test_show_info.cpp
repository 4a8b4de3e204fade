/*
 * Runs ShowInfo and ShowPlainMessage against a recording presenter and an in-memory value store,
 * and checks the tone-flag rules. An absent flag shows the first message silently and writes "Y".
 * An exact "Y" plays an 800 Hz, 100 ms tone while the message is up. Any other value or an
 * unopenable key changes nothing, and a non-text value throws. init installs fresh scopes before
 * each test function and cleanup ends them. Two tests swap a scope for the program's real message
 * box or the QSettings-backed store.
 */
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/developer_marker.h"
#include "common/memory_user_value_store.h"
#include "messages/message_presenter.h"
#include "messages/plain_message.h"
#include "messages/qt_user_value_store.h"
#include "messages/show_info.h"
#include "modal_driver.h"
#include "offscreen_test_main.h"
#include "support/recording_tone_output.h"

using namespace velora;
using velora::testing::RecordingToneOutput;
using velora::testing::ToneRecording;
using velora::testing::WhenModal;

namespace {

// Key path the flag is read from and written to. In the QSettings store its last two segments name
// the settings file under the user-scope folder, as the checked .conf path shows.
const std::string kKeyPath = "SOFTWARE\\Dornel\\Quillan";

// Records each message instead of showing it; notes whether a tone had
// started while the message was up.
class RecordingPresenter final : public MessagePresenter {
public:
    struct Shown {
        QWidget* parent;
        QMessageBox::Icon icon;
        QString caption;
        QString text;
        // True only if expectTone was set and the recording reported a started tone during Show.
        bool toneStartedMeanwhile;
    };

    explicit RecordingPresenter(std::shared_ptr<ToneRecording> recording)
        : recording_(std::move(recording)) {}

    // Runs synchronously in place of the modal box. It waits on the recording for a tone start
    // only when expectTone is set, so silent cases never block. A start recorded here proves the
    // tone overlaps the message rather than following it.
    void Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) override {
        // An operator takes far longer than a tone's start to close a message.
        const bool started = expectTone && recording_->WaitForStarted(1);
        shown.push_back(Shown{parent, icon, caption, text, started});
    }

    bool expectTone = false;
    std::vector<Shown> shown;

private:
    std::shared_ptr<ToneRecording> recording_;
};

}  // namespace

// Qt Test runs init before and cleanup after each private slot, so every test starts with an empty
// store, no recorded tones and outputsMade_ at zero.
class TestShowInfo : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<ToneRecording> recording_;
    std::unique_ptr<MemoryUserValueStore> store_;
    std::unique_ptr<RecordingPresenter> presenter_;
    std::unique_ptr<ScopedMessagePresenter> presenterScope_;
    std::unique_ptr<ScopedInfoToneServices> servicesScope_;
    // Counts calls of the output factory; zero proves no tone output was even built, not only that
    // nothing played.
    int outputsMade_ = 0;

    // Reads the flag straight from the memory store, bypassing ShowInfo; nullopt means the value
    // was never written.
    std::optional<std::string> Flag() const { return store_->Value(kKeyPath, ToneFlagValueName()); }

private slots:
    void init() {
        recording_ = std::make_shared<ToneRecording>();
        store_ = std::make_unique<MemoryUserValueStore>();
        presenter_ = std::make_unique<RecordingPresenter>(recording_);
        presenterScope_ = std::make_unique<ScopedMessagePresenter>(*presenter_);
        outputsMade_ = 0;
        // The factory captures this and the shared recording, so each output it builds records
        // into the same ToneRecording the presenter watches.
        servicesScope_ = std::make_unique<ScopedInfoToneServices>(store_.get(), [this] {
            ++outputsMade_;
            return std::make_unique<RecordingToneOutput>(recording_);
        });
    }

    // Ends the scopes in reverse order of creation. The presenter and store objects live on until
    // the next init replaces them.
    void cleanup() {
        servicesScope_.reset();
        presenterScope_.reset();
    }

    void firstMessageIsSilentAndSetsTheFlagLaterOnesPlayTheTone() {
        QWidget parent;
        ShowInfo(&parent, QStringLiteral("Tidak ada data"));
        QCOMPARE(presenter_->shown.size(), 1u);
        const auto& first = presenter_->shown[0];
        QCOMPARE(first.parent, &parent);
        QCOMPARE(first.icon, QMessageBox::Information);
        QCOMPARE(first.caption, QStringLiteral("Information"));
        QCOMPARE(first.text, QStringLiteral("Tidak ada data"));
        // Silent first run: no output is built, and the flag becomes "Y" so the next call plays.
        QCOMPARE(outputsMade_, 0);
        QVERIFY(recording_->Tones().empty());
        QCOMPARE(Flag(), std::optional<std::string>("Y"));

        presenter_->expectTone = true;
        ShowInfo(&parent, QStringLiteral("Finish"));
        QCOMPARE(presenter_->shown.size(), 2u);
        QVERIFY(presenter_->shown[1].toneStartedMeanwhile);  // played while the message shows
        const auto tones = recording_->Tones();
        QCOMPARE(tones.size(), 1u);
        QCOMPARE(tones[0].frequency, 800);
        QCOMPARE(tones[0].durationMs, 100u);
        QVERIFY(tones[0].completed);  // ShowInfo returned only after the tone ended
        QCOMPARE(outputsMade_, 1);
        // Playing leaves "Y" as it was; of the cases tested, only an absent flag gets written.
        QCOMPARE(Flag(), std::optional<std::string>("Y"));
    }

    // Only the exact text "Y" enables the tone: a different case, a leading space or a longer word
    // all count as other values.
    void otherFlagValuesMeanNoToneAndStayUnchanged_data() {
        QTest::addColumn<QString>("flag");
        QTest::newRow("N") << QStringLiteral("N");
        QTest::newRow("lower-case y") << QStringLiteral("y");
        QTest::newRow("Y with a space") << QStringLiteral(" Y");
        QTest::newRow("YES") << QStringLiteral("YES");
    }
    void otherFlagValuesMeanNoToneAndStayUnchanged() {
        QFETCH(QString, flag);
        store_->SetValue(kKeyPath, ToneFlagValueName(), flag.toStdString());
        // Taken after the seeding write, so the later comparison shows ShowInfo itself wrote
        // nothing.
        const int writes = store_->WriteCount();
        ShowInfo(QStringLiteral("Finish"));
        QCOMPARE(presenter_->shown.size(), 1u);
        QCOMPARE(outputsMade_, 0);
        QVERIFY(recording_->Tones().empty());
        QCOMPARE(Flag(), std::optional<std::string>(flag.toStdString()));
        QCOMPARE(store_->WriteCount(), writes);
    }

    // A blocked key cannot be opened: the message still appears, no tone is built and nothing is
    // written, so the flag stays absent.
    void unopenableKeyStillShowsTheMessageSilently() {
        store_->BlockKey(kKeyPath);
        ShowInfo(QStringLiteral("Finish"));
        QCOMPARE(presenter_->shown.size(), 1u);
        QCOMPARE(outputsMade_, 0);
        QCOMPARE(Flag(), std::nullopt);
        QCOMPARE(store_->WriteCount(), 0);
    }

    // A non-text value raises UserValueError from ShowInfo before the presenter is reached, so no
    // message is recorded.
    void flagThatIsNotTextFailsBeforeTheMessage() {
        store_->SetNonTextValue(kKeyPath, ToneFlagValueName());
        QVERIFY_THROWS_EXCEPTION(UserValueError, ShowInfo(QStringLiteral("Finish")));
        QVERIFY(presenter_->shown.empty());
        QCOMPARE(outputsMade_, 0);
    }

    void realMessageBoxHasCaptionIconTextAndOneOkButton() {
        presenterScope_.reset();  // the program's own modal box
        // "N" keeps ShowInfo from building a tone output, so only the box is exercised.
        store_->SetValue(kKeyPath, ToneFlagValueName(), "N");
        bool checked = false;
        // Must be armed before ShowInfo, which blocks in the box's modal loop. The poll timer then
        // fires from that loop, checks the box and presses Return to close it, so ShowInfo can
        // return.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            checked = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("Information"));
            QCOMPARE(box->icon(), QMessageBox::Information);
            QCOMPARE(box->text(), QStringLiteral("Tidak ada data"));
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QTest::keyClick(box, Qt::Key_Return);
        });
        ShowInfo(QStringLiteral("Tidak ada data"));
        // Proves the action ran; a box that never appeared would instead fail the test through
        // WhenModal's timeout.
        QVERIFY(checked);
    }

    // The caption comes from the application display name that the test main sets, and a plain
    // message carries NoIcon rather than Information.
    void plainMessageHasTheApplicationTitleAndNoIcon() {
        QWidget parent;
        ShowPlainMessage(&parent, QStringLiteral("Password tidak sama"));
        QCOMPARE(presenter_->shown.size(), 1u);
        QCOMPARE(presenter_->shown[0].parent, &parent);
        QCOMPARE(presenter_->shown[0].icon, QMessageBox::NoIcon);
        QCOMPARE(presenter_->shown[0].caption, QStringLiteral("Velora Test"));
        QCOMPARE(presenter_->shown[0].text, QStringLiteral("Password tidak sama"));
    }

    // The program's own store: QSettings("Dornel", "Quillan") in the user
    // scope, here pointed at a temporary folder.
    void settingsStoreKeepsTheFlagUnderDornelQuillan() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Redirects user-scope native settings into the temporary folder, so the test neither
        // reads nor leaves a real flag.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        servicesScope_.reset();  // scopes end in last-in first-out order
        // A null store makes the services use the program's QSettings store. The old scope was
        // ended first because assigning a new unique_ptr builds the new scope before destroying
        // the old one.
        servicesScope_ = std::make_unique<ScopedInfoToneServices>(nullptr, [this] {
            ++outputsMade_;
            return std::make_unique<RecordingToneOutput>(recording_);
        });
        const QString name = QString::fromStdString(ToneFlagValueName());
        const QString file = folder.filePath(QStringLiteral("Dornel/Quillan.conf"));

        ShowInfo(QStringLiteral("Finish"));
        QCOMPARE(outputsMade_, 0);
        // Reads the written file directly in INI form to confirm the first call stored "Y" there.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(name).toString(), QStringLiteral("Y"));

        // The second call finds "Y" and builds one output; waiting on the recording confirms its
        // single tone completed.
        ShowInfo(QStringLiteral("Finish"));
        QCOMPARE(outputsMade_, 1);
        QVERIFY(recording_->WaitForCompleted(1));
    }

    // Exercises QtUserValueStore directly, without ShowInfo, on the same redirected folder.
    void settingsStoreFollowsTheReadAndWriteRules() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        const QString file = folder.filePath(QStringLiteral("Dornel/Quillan.conf"));
        QtUserValueStore store;

        // A missing value reads as empty and is left behind as an empty value.
        QCOMPARE(store.ReadUserValue(kKeyPath, "Flag"), std::string());
        {
            // Scoped so this separate QSettings object is gone before the store writes again.
            QSettings written(file, QSettings::IniFormat);
            QVERIFY(written.contains(QStringLiteral("Flag")));
            QCOMPARE(written.value(QStringLiteral("Flag")).toString(), QString());
        }
        store.WriteUserValue(kKeyPath, "Flag", "Y");
        QCOMPARE(store.ReadUserValue(kKeyPath, "Flag"), std::string("Y"));

        // Key path letter case does not matter for the root, as in the registry.
        QCOMPARE(store.ReadUserValue("software\\Dornel\\Quillan", "Flag"), std::string("Y"));

        // Writes a byte-array value beside the flag; reading it through the store must throw
        // UserValueError rather than return text.
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Binary"), QByteArray("\x01\x02", 2));
        QVERIFY_THROWS_EXCEPTION(UserValueError, store.ReadUserValue(kKeyPath, "Binary"));

        // A key path this store cannot map is a key that cannot be opened.
        store.WriteUserValue("Dornel", "Flag", "N");
        // A one-segment path cannot be mapped: the write to it is dropped, it reads empty, and the
        // flag under kKeyPath keeps its "Y".
        QCOMPARE(store.ReadUserValue("Dornel", "Flag"), std::string());
        QCOMPARE(store.ReadUserValue(kKeyPath, "Flag"), std::string("Y"));
    }
};

// Expands to main: the offscreen platform unless QT_QPA_PLATFORM is set, and the display name the
// plain-message caption test expects.
VELORA_OFFSCREEN_TEST_MAIN(TestShowInfo)
#include "test_show_info.moc"
