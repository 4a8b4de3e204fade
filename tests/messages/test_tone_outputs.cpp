/*
 * Times ToneOutput::Play on the silent output and on whatever MakeSystemToneOutput returns, and
 * requires each call to block for at least its duration. It also checks that the system output is
 * the ALSA one exactly when the build defines VELORA_HAVE_ALSA, and the silent one otherwise.
 */
#include <QTest>

#include <chrono>

#include "common/silent_tone_output.h"
#include "common/system_tone_output.h"
#include "offscreen_test_main.h"
#ifdef VELORA_HAVE_ALSA
#include "common/alsa_tone_output.h"
#endif

using namespace velora;
using Clock = std::chrono::steady_clock;

namespace {

// How long a tone kept its caller, in milliseconds.
qint64 Lasted(ToneOutput& output, std::uint16_t frequency, std::uint32_t durationMs) {
    // Uses steady_clock so a wall-clock change during the tone cannot shorten the measured time.
    const auto start = Clock::now();
    output.Play(frequency, durationMs);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// A tone keeps the worker for its whole duration whatever the machine has:
// a sound device, none, or a frequency that cannot be played.
class TestToneOutputs : public QObject {
    Q_OBJECT

private slots:
    void everyToneLastsItsDuration_data() {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("durationMs");
        QTest::newRow("800 Hz") << 800 << 100;
        QTest::newRow("pause") << 1 << 60;
        QTest::newRow("above what can be played") << 40000 << 60;
        // Zero length only proves Play returns, since any elapsed time is at least zero.
        QTest::newRow("zero length") << 800 << 0;
    }
    void everyToneLastsItsDuration() {
        QFETCH(int, frequency);
        QFETCH(int, durationMs);
        // 40000 still fits in uint16_t, so the out-of-range row reaches Play unchanged.
        const auto frequencyValue = static_cast<std::uint16_t>(frequency);
        const auto duration = static_cast<std::uint32_t>(durationMs);
        SilentToneOutput silent;
        QVERIFY(Lasted(silent, frequencyValue, duration) >= durationMs);
        const auto system = MakeSystemToneOutput();
        QVERIFY(Lasted(*system, frequencyValue, duration) >= durationMs);
    }

    void systemOutputIsAlsaWhenBuiltWithIt() {
#ifdef VELORA_HAVE_ALSA
        QVERIFY(SystemToneOutputUsesAlsa());
        // The temporary unique_ptr lives until the end of the full expression, so the cast
        // inspects a live object.
        QVERIFY(dynamic_cast<AlsaToneOutput*>(MakeSystemToneOutput().get()));
#else
        QVERIFY(!SystemToneOutputUsesAlsa());
        QVERIFY(dynamic_cast<SilentToneOutput*>(MakeSystemToneOutput().get()));
#endif
    }
};

VELORA_OFFSCREEN_TEST_MAIN(TestToneOutputs)
#include "test_tone_outputs.moc"
