/*
 * Tests three parts: TQueueList, a command queue that wakes its worker on every push; TbtBeeper,
 * which plays queued tones through an injected output; and MemoryUserValueStore, a user-value
 * store held in memory. A RecordingToneOutput shares its ToneRecording with the test, recording
 * each tone and able to hold a tone in play. Holding a tone lets the tests fix the order of the
 * worker's steps and see what the beeper's destructor waits for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "common/bt_beeper.h"
#include "common/memory_user_value_store.h"
#include "common/queue_list.h"
#include "support/recording_tone_output.h"

namespace velora {
namespace {

using namespace std::chrono_literals;
using testing::PlayedTone;
using testing::RecordingToneOutput;
using testing::ToneRecording;

// Counts Wake calls in an atomic, since producers on several threads push at once.
class CountingWorker final : public TWakeable {
public:
    void Wake() override { ++wakes; }
    std::atomic<int> wakes{0};
};

// Keeps only the frequencies, so play order can be compared without durations.
std::vector<std::uint16_t> Frequencies(const std::vector<PlayedTone>& tones) {
    std::vector<std::uint16_t> result;
    for (const auto& tone : tones) result.push_back(tone.frequency);
    return result;
}

// PushFront puts a command ahead of those already queued. Each push wakes the worker once, while
// pops wake nobody.
TEST(QueueList, PushFrontGoesBeforeQueuedCommandsAndEveryPushWakesTheWorker) {
    CountingWorker worker;
    TQueueList queue;
    queue.SetWorker(&worker);
    // Popping an empty queue returns nullopt at once rather than waiting.
    EXPECT_FALSE(queue.PopFront().has_value());

    queue.PushBack(TCmd{440, 10});
    queue.PushBack(TCmd{880, 20});
    queue.PushFront(TCmd{1, 30});
    EXPECT_EQ(worker.wakes, 3);

    EXPECT_EQ(queue.PopFront(), (TCmd{1, 30}));
    EXPECT_EQ(queue.PopFront(), (TCmd{440, 10}));
    EXPECT_EQ(queue.PopFront(), (TCmd{880, 20}));
    EXPECT_FALSE(queue.PopFront().has_value());
    EXPECT_EQ(worker.wakes, 3);  // taking commands wakes nobody
}

// Four producers push 2000 commands each. The frequency p + 2 marks the producer and the duration
// carries its sequence number, so the consumer's list shows whether any command was lost or
// reordered.
TEST(QueueList, ConcurrentPushesAndPopsLoseNothingAndKeepEachProducersOrder) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    CountingWorker worker;
    TQueueList queue;
    queue.SetWorker(&worker);

    std::atomic<int> producing{kProducers};
    std::vector<TCmd> taken;
    std::thread consumer([&] {
        for (;;) {
            const bool last = producing == 0;  // read before the pop: nothing comes after it
            if (auto cmd = queue.PopFront()) {
                taken.push_back(*cmd);
            } else if (last) {
                return;
            }
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                queue.PushBack(TCmd{static_cast<std::uint16_t>(p + 2), static_cast<std::uint32_t>(i)});
            }
            --producing;
        });
    }
    for (auto& producer : producers) producer.join();
    consumer.join();

    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kProducers * kPerProducer));
    // next[f] starts at 0, so each producer's commands must arrive as 0, 1, 2 and so on. A gap or
    // a swap fails on the first command out of order.
    std::map<std::uint16_t, std::uint32_t> next;
    for (const TCmd& cmd : taken) {
        EXPECT_EQ(cmd.Duration, next[cmd.Frequency]) << "producer " << cmd.Frequency;
        next[cmd.Frequency] = cmd.Duration + 1;
    }
    // One wake for every one of the 8000 pushes.
    EXPECT_EQ(worker.wakes, kProducers * kPerProducer);
}

// The recording is shared between the test and the output moved into the beeper, so the test can
// still read it after the beeper is destroyed.
class TonePlayer : public ::testing::Test {
protected:
    std::shared_ptr<ToneRecording> recording = std::make_shared<ToneRecording>();
    std::unique_ptr<TbtBeeper> beeper =
        std::make_unique<TbtBeeper>(std::make_unique<RecordingToneOutput>(recording));
};

// Even a 1 Hz tone is played like the others, in the order of the calls.
TEST_F(TonePlayer, PlaysTonesInTheOrderOfTheCalls) {
    beeper->PlayTone(500, 5);
    beeper->PlayTone(1, 5);
    beeper->PlayTone(700, 5);
    ASSERT_TRUE(recording->WaitForCompleted(3));
    EXPECT_EQ(Frequencies(recording->Tones()), (std::vector<std::uint16_t>{500, 1, 700}));
}

// Holding keeps 500 Hz in play while 600 and 700 queue behind it. PushFront then places 900 ahead
// of them, giving 500, 900, 600, 700.
TEST_F(TonePlayer, PushFrontIsPlayedBeforeTheQueuedTones) {
    recording->HoldTones();
    beeper->PlayTone(500, 1);
    ASSERT_TRUE(recording->WaitForStarted(1));  // the worker is busy with 500 Hz
    beeper->PlayTone(600, 1);
    beeper->PlayTone(700, 1);
    beeper->Queue().PushFront(TCmd{900, 1});
    recording->ReleaseTones();
    ASSERT_TRUE(recording->WaitForCompleted(4));
    EXPECT_EQ(Frequencies(recording->Tones()), (std::vector<std::uint16_t>{500, 900, 600, 700}));
}

// Destroying the beeper right after queueing a tone must still play that tone to the end, not drop
// it.
TEST_F(TonePlayer, DestroyingRightAfterPlayToneWaitsForTheWholeTone) {
    beeper->PlayTone(800, 100);
    beeper.reset();
    const auto tones = recording->Tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency, 800);
    EXPECT_EQ(tones[0].durationMs, 100u);
    EXPECT_TRUE(tones[0].completed);
}

TEST_F(TonePlayer, DestroyingFinishesTheToneInPlayAndDropsTheQueuedOnes) {
    recording->HoldTones();
    beeper->PlayTone(800, 100);
    ASSERT_TRUE(recording->WaitForStarted(1));
    beeper->PlayTone(600, 10);
    beeper->PlayTone(700, 10);

    // Reset runs on another thread, so this thread can show the destructor blocked and then
    // release the held tone.
    auto destroyed = std::async(std::launch::async, [&] { beeper.reset(); });
    // Held in play, the tone keeps the destructor waiting.
    EXPECT_EQ(destroyed.wait_for(50ms), std::future_status::timeout);
    recording->ReleaseTones();
    destroyed.get();

    const auto tones = recording->Tones();
    // Only the tone in play finished; the 600 and 700 Hz tones queued behind it were never played.
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency, 800);
    EXPECT_TRUE(tones[0].completed);
}

TEST_F(TonePlayer, DestroyingAnIdlePlayerEndsAtOnceWithoutPlaying) {
    beeper.reset();
    EXPECT_TRUE(recording->Tones().empty());
}

// Defaults are bd_1000 and psOK. Each beat-duration choice maps to its length in milliseconds,
// from 500 up to 2000.
TEST_F(TonePlayer, BeatDurationAndDefaultSound) {
    EXPECT_EQ(beeper->BeatDuration(), TBeatDuration::bd_1000);
    EXPECT_EQ(beeper->BeatLength(), 1000u);
    EXPECT_EQ(beeper->DefaultSound(), TPresetSound::psOK);
    const std::pair<TBeatDuration, std::uint32_t> table[] = {{TBeatDuration::bd_500, 500},
                                                             {TBeatDuration::bd_1000, 1000},
                                                             {TBeatDuration::bd_1500, 1500},
                                                             {TBeatDuration::bd_2000, 2000}};
    for (const auto& [choice, ms] : table) {
        beeper->SetBeatDuration(choice);
        EXPECT_EQ(beeper->BeatLength(), ms);
    }
    beeper->SetDefaultSound(TPresetSound::psClimb);
    EXPECT_EQ(beeper->DefaultSound(), TPresetSound::psClimb);
}

// Reading a missing value gives an empty string and leaves an empty value stored. A non-text value
// makes reads throw. Once the key is blocked, writes are dropped without counting, and reads give
// empty.
TEST(MemoryUserValueStore, FollowsTheRegistryReadAndWriteRules) {
    const std::string key = "SOFTWARE\\Dornel\\Quillan";
    MemoryUserValueStore store;
    // A missing value reads as empty and is left behind as an empty value.
    EXPECT_EQ(store.ReadUserValue(key, "Flag"), "");
    EXPECT_EQ(store.Value(key, "Flag"), std::optional<std::string>(""));
    store.WriteUserValue(key, "Flag", "Y");
    EXPECT_EQ(store.ReadUserValue(key, "Flag"), "Y");

    store.SetNonTextValue(key, "Flag");
    EXPECT_THROW(store.ReadUserValue(key, "Flag"), UserValueError);

    store.BlockKey(key);
    const int writes = store.WriteCount();
    store.WriteUserValue(key, "Other", "Y");
    EXPECT_EQ(store.ReadUserValue(key, "Other"), "");
    EXPECT_EQ(store.WriteCount(), writes);
    EXPECT_FALSE(store.Value(key, "Other").has_value());
}

}  // namespace
}  // namespace velora
