/*
 * Tests the pool that lends a fixed set of scratch keycodes to keysyms. A lease comes from acquire
 * and says whether the keycode must be bound and what it carried before; release starts a linger
 * timed by an injected clock, keep binds chosen keysyms ahead, and hold_to_layout reconciles the
 * pool with a changed keymap. The parameterised cases replay presses, releases and waits before a
 * single choice, and the fake clock makes every linger exact.
 */
#include "platform/keys/scratch_keycode_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand; the returned function captures this, so the FakeClock must
// outlive the pool.
class FakeClock {
  public:
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    ScratchKeycodePool::Clock clock() {
        return [this] { return now; };
    }
};

// Latin-1 keysyms equal their code points; the other two are 0x1000000 plus theirs.
constexpr std::uint32_t SECTION = 0xa7;
constexpr std::uint32_t ADIAERESIS = 0xe4;
constexpr std::uint32_t EURO = 0x10020ac;
constexpr std::uint32_t LSTROKE = 0x1000142;

// A step of what happened before the choice: a keysym's key pressed, a keycode released, time.
struct Step {
    // Only the field of its kind is set: press fills keysym, release keycode, wait the span,
    // matching the brace orders in the helpers.
    enum class Kind { Press, Release, Wait } kind;
    std::uint32_t keysym = 0;
    unsigned keycode = 0;
    std::chrono::milliseconds wait{0};
};

Step press(std::uint32_t keysym) { return {Step::Kind::Press, keysym}; }
Step release(unsigned keycode) { return {Step::Kind::Release, 0, keycode}; }
Step wait(std::chrono::milliseconds span) { return {Step::Kind::Wait, 0, 0, span}; }

struct ChoiceCase {
    const char* name;
    std::vector<Step> before;
    std::uint32_t wanted;
    // None: no keycode may be lent.
    std::optional<unsigned> keycode;
    // Expected needs_binding and previous keysym; previous 0 means the keycode carried nothing.
    bool needs_binding = true;
    std::uint32_t previous = 0;
    // Keycodes a key of the layout holds down, whoever found it.
    std::vector<unsigned> busy = {};
};

void PrintTo(const ChoiceCase& choice, std::ostream* out) { *out << choice.name; }

class ScratchKeycodeChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Three keycodes, each keysym pressed in the steps taking the keycode the pool chooses.
TEST_P(ScratchKeycodeChoice, LendsTheRightKeycode) {
    FakeClock time;
    // Three keycodes and a one-second linger; each press in the steps must get a keycode.
    ScratchKeycodePool pool({250, 251, 252}, 1s, time.clock());
    for (const Step& step : GetParam().before) {
        switch (step.kind) {
            case Step::Kind::Press:
                ASSERT_TRUE(pool.acquire(step.keysym)) << std::hex << step.keysym;
                break;
            case Step::Kind::Release:
                pool.release(step.keycode);
                break;
            case Step::Kind::Wait:
                time.now += step.wait;
                break;
        }
    }
    const auto lease = pool.acquire(GetParam().wanted, GetParam().busy);
    ASSERT_EQ(lease.has_value(), GetParam().keycode.has_value());
    if (!lease) return;
    EXPECT_EQ(lease->keycode, *GetParam().keycode);
    EXPECT_EQ(lease->needs_binding, GetParam().needs_binding);
    EXPECT_EQ(lease->previous, GetParam().previous);
}

// As the cases show, a keycode already carrying the wanted keysym is reused without binding
// however long ago it was released; otherwise a never-bound keycode wins, then a released one,
// longest ago first. Keycodes down or busy are never lent. In AllLingering, 251, 252 and 250 are
// released at 100 s, 100.1 s and 100.2 s, so 251 is lent and its ADIAERESIS replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScratchKeycodeChoice,
    ::testing::Values(
        ChoiceCase{"EmptyPoolTakesTheFirst", {}, SECTION, 250},
        ChoiceCase{"CarryingTheKeysymWhileItLingers",
                   {press(SECTION), release(250), wait(100ms)},
                   SECTION,
                   250,
                   false,
                   SECTION},
        ChoiceCase{"CarryingTheKeysymLongAfter",
                   {press(SECTION), release(250), press(ADIAERESIS), release(251), wait(5s)},
                   SECTION,
                   250,
                   false,
                   SECTION},
        ChoiceCase{"NeverBoundBeforeLingering", {press(SECTION), release(250)}, ADIAERESIS, 251},
        ChoiceCase{"NeverBoundBeforePastItsLinger",
                   {press(SECTION), release(250), wait(2s)},
                   ADIAERESIS,
                   251},
        ChoiceCase{"PastItsLingerBeforeLingering",
                   {press(SECTION), release(250), wait(1500ms), press(ADIAERESIS), release(251),
                    press(EURO), release(252)},
                   LSTROKE,
                   250,
                   true,
                   SECTION},
        // Released in another order than bound: the release counts, not the binding.
        ChoiceCase{"AllLingeringTheOneReleasedLongestAgo",
                   {press(SECTION), press(ADIAERESIS), press(EURO), release(251), wait(100ms),
                    release(252), wait(100ms), release(250), wait(100ms)},
                   LSTROKE,
                   251,
                   true,
                   ADIAERESIS},
        // The key down was never released, which must not count as released longest ago.
        ChoiceCase{"AKeyDownIsNeverRebound",
                   {press(SECTION), press(ADIAERESIS), release(251), press(EURO), release(252)},
                   LSTROKE,
                   251,
                   true,
                   ADIAERESIS},
        ChoiceCase{
            "AKeyDownLongAgoIsNeverRebound",
            {press(SECTION), wait(1h), press(ADIAERESIS), release(251), press(EURO), release(252)},
            LSTROKE,
            251,
            true,
            ADIAERESIS},
        ChoiceCase{"EveryKeyDownLendsNone",
                   {press(SECTION), press(ADIAERESIS), press(EURO), wait(1h)},
                   LSTROKE,
                   std::nullopt},
        ChoiceCase{"AReleasedKeycodeIsLentAgain",
                   {press(SECTION), press(ADIAERESIS), press(EURO), release(252)},
                   LSTROKE,
                   252,
                   true,
                   EURO},
        // A keymap change emptied the keycode of a layout key still held: lending it would put
        // two characters on one key.
        ChoiceCase{"AKeycodeAHeldLayoutKeyUsesIsNeverLent", {}, SECTION, 251, true, 0, {250}},
        ChoiceCase{"NorOneCarryingTheKeysym",
                   {press(SECTION), release(250)},
                   SECTION,
                   251,
                   true,
                   0,
                   {250}},
        ChoiceCase{"EveryKeycodeHeldOrBusyLendsNone",
                   {press(SECTION), press(ADIAERESIS)},
                   EURO,
                   std::nullopt,
                   true,
                   0,
                   {252}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no keycodes nothing can be lent or bound.
TEST(ScratchKeycodePool, NoKeycodesMeansNoLease) {
    ScratchKeycodePool pool({}, 1s);
    EXPECT_FALSE(pool.acquire(SECTION));
    EXPECT_TRUE(pool.bindings().empty());
}

// Collects the bindings keyed by keycode, so the comparison ignores the order bindings() returns
// them in.
std::map<unsigned, std::uint32_t> bindings_of(const ScratchKeycodePool& pool) {
    std::map<unsigned, std::uint32_t> bound;
    for (const auto& binding : pool.bindings()) bound[binding.keycode] = binding.keysym;
    return bound;
}

// 250 keeps its section sign, 251 is down, 252 was emptied by the change and 249 is new; 253
// now carries a key of the layout.
class PoolAfterKeymapChange : public ::testing::Test {
  protected:
    // Binds the four keysyms to 250 to 253 in order and releases all but 251. hold_to_layout then
    // gets the newly empty keycodes in the layout's order and a test of which old bindings
    // survive: only 250 with the section sign.
    PoolAfterKeymapChange() {
        for (std::uint32_t keysym : {SECTION, ADIAERESIS, EURO, LSTROKE}) pool_.acquire(keysym);
        for (unsigned keycode : {250u, 252u, 253u}) pool_.release(keycode);
        pool_.hold_to_layout({252, 249}, [](unsigned keycode, std::uint32_t keysym) {
            return keycode == 250 && keysym == SECTION;
        });
    }

    // Declared before pool_, so the clock exists when pool_ is built from it.
    FakeClock time_;
    ScratchKeycodePool pool_{{250, 251, 252, 253}, 1s, time_.clock()};
};

TEST_F(PoolAfterKeymapChange, KeepsWhatItStillOwnsAndTakesTheNewlyEmptyKeycodes) {
    // 253 is dropped as a layout key now; 252 stays as an empty keycode but loses the euro sign.
    EXPECT_EQ(pool_.keycodes(), (std::vector<unsigned>{252, 249, 250, 251}))
        << "the empty keycodes in the layout's order first";
    EXPECT_EQ(bindings_of(pool_),
              (std::map<unsigned, std::uint32_t>{{250, SECTION}, {251, ADIAERESIS}}));
    const auto kept = pool_.acquire(SECTION);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->keycode, 250u);
    EXPECT_FALSE(kept->needs_binding);

    // The euro sign is no longer bound anywhere, so its lease must bind and reports nothing
    // before.
    const auto emptied = pool_.acquire(EURO);
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->needs_binding) << "the change took the euro sign off";
    EXPECT_EQ(emptied->previous, 0u);
}

TEST_F(PoolAfterKeymapChange, AKeyDownThroughTheChangeAsksForAFreshLookAtItsRelease) {
    // 251 was down through the change; its first release reports true, a second one false.
    EXPECT_TRUE(pool_.release(251));
    EXPECT_FALSE(pool_.release(251)) << "only once";

    // A change that leaves no empty keycode and keeps no binding empties the pool entirely.
    pool_.hold_to_layout({}, [](unsigned, std::uint32_t) { return false; });
    EXPECT_TRUE(pool_.keycodes().empty()) << "the layout took every keycode";
    EXPECT_TRUE(pool_.bindings().empty()) << "none is reset at exit";
    EXPECT_FALSE(pool_.acquire(SECTION));
}

TEST_F(PoolAfterKeymapChange, AKeyDownThatKeepsItsKeysymNeedsNoFreshLook) {
    ASSERT_TRUE(pool_.acquire(SECTION));
    // 250 is down when the change comes and its binding survives, so its release asks for nothing.
    pool_.hold_to_layout({}, [](unsigned keycode, std::uint32_t) { return keycode == 250; });
    EXPECT_FALSE(pool_.release(250));
    EXPECT_EQ(bindings_of(pool_),
              (std::map<unsigned, std::uint32_t>{{250, SECTION}, {251, ADIAERESIS}}));
}

TEST(ScratchKeycodePool, AForgottenKeycodeIsNotLentAgain) {
    ScratchKeycodePool pool({250, 251}, 1s);
    const auto lease = pool.acquire(SECTION);
    ASSERT_TRUE(lease);
    // forget drops the keycode and its binding; 251 is the only one left to lend, and once it is
    // down nothing remains.
    pool.forget(lease->keycode);
    EXPECT_TRUE(pool.bindings().empty());
    const auto next = pool.acquire(SECTION);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->keycode, 251u);
    EXPECT_FALSE(pool.acquire(ADIAERESIS));
}

TEST(ScratchKeycodePool, SettlesALingerAfterTheLastRelease) {
    FakeClock time;
    ScratchKeycodePool pool({250, 251, 252}, 1s, time.clock());
    // With nothing released yet there is no linger to wait for.
    EXPECT_EQ(pool.time_until_settled(), 0ns);

    ASSERT_TRUE(pool.acquire(SECTION));
    ASSERT_TRUE(pool.acquire(ADIAERESIS));
    pool.release(250);
    time.now += 300ms;
    pool.release(251);
    time.now += 200ms;
    // 250 was released at 100 s and 251 at 100.3 s; at 100.5 s the second linger has 1 s minus 200
    // ms = 800 ms left, so the last release sets the time. Lingering keycodes keep their bindings.
    EXPECT_EQ(pool.time_until_settled(), 800ms);
    EXPECT_EQ(bindings_of(pool),
              (std::map<unsigned, std::uint32_t>{{250, SECTION}, {251, ADIAERESIS}}));

    time.now += 2s;
    EXPECT_EQ(pool.time_until_settled(), 0ns);
}

std::vector<unsigned> keycodes_of(const std::vector<ScratchKeycodePool::Lease>& leases) {
    std::vector<unsigned> keycodes;
    for (const auto& lease : leases) keycodes.push_back(lease.keycode);
    return keycodes;
}

TEST(KeptKeysyms, AreBoundAheadOnceAndStayBoundThroughTheirSteps) {
    FakeClock time;
    ScratchKeycodePool pool({250, 251, 252}, 1s, time.clock());
    // keep binds in the order given onto the first free keycodes and returns only the new leases.
    const auto leases = pool.keep({SECTION, ADIAERESIS});
    EXPECT_EQ(keycodes_of(leases), (std::vector<unsigned>{250, 251}));
    EXPECT_TRUE(pool.keep({SECTION, ADIAERESIS}).empty()) << "already bound";
    EXPECT_EQ(pool.time_until_settled(), 0ns) << "bound ahead, never pressed";

    // A step on a kept keysym reuses its keycode without binding.
    const auto step = pool.acquire(SECTION);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->needs_binding);
    pool.release(250);
    time.now += 5s;

    // Now 250 is released and kept, 251 kept and never pressed, 252 free; EURO takes 252, and
    // LSTROKE must displace a kept one.
    const auto other = pool.acquire(EURO);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->keycode, 252u) << "a kept keycode is not lent while another is free";
    const auto last = pool.acquire(LSTROKE);
    ASSERT_TRUE(last) << "every other keycode is down or kept: a kept one is lent";
    EXPECT_EQ(last->keycode, 251u) << "never pressed counts as released longest ago";
    EXPECT_TRUE(last->needs_binding);
    EXPECT_EQ(last->previous, ADIAERESIS);
}

TEST(KeptKeysyms, ThoseNoLongerNamedMayBeLentAgain) {
    ScratchKeycodePool pool({250, 251}, 1s);
    ASSERT_EQ(pool.keep({SECTION}).size(), 1u);
    // Keeping only ADIAERESIS leaves 250's section sign bound but no longer kept, so the next new
    // keysym takes 250 while 251 stays.
    const auto moved = pool.keep({ADIAERESIS});
    EXPECT_EQ(keycodes_of(moved), (std::vector<unsigned>{251}));
    EXPECT_EQ(bindings_of(pool),
              (std::map<unsigned, std::uint32_t>{{250, SECTION}, {251, ADIAERESIS}}))
        << "still bound until another character needs its keycode";
    const auto lease = pool.acquire(EURO);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->keycode, 250u);
}

TEST(KeptKeysyms, SkipKeycodesThatAreDownOrBusy) {
    ScratchKeycodePool pool({250, 251, 252}, 1s);
    ASSERT_TRUE(pool.acquire(EURO));
    // EURO holds 250 down and 251 is busy, so only 252 can be kept, and it goes to the first
    // keysym.
    EXPECT_EQ(keycodes_of(pool.keep({SECTION, ADIAERESIS}, {251})), (std::vector<unsigned>{252}));
}

// While steps hold every keycode, a kept keysym a step displaced waits for one to come free.
TEST(KeptKeysyms, ADisplacedOneIsKeptAgainOnceAKeycodeIsFree) {
    ScratchKeycodePool pool({250, 251}, 1s);
    // Both kept keycodes are then taken by pressed steps, displacing the kept keysyms; keeps_all
    // reports it.
    ASSERT_EQ(pool.keep({SECTION, ADIAERESIS}).size(), 2u);
    ASSERT_TRUE(pool.acquire(EURO));
    ASSERT_TRUE(pool.acquire(LSTROKE));
    EXPECT_FALSE(pool.keeps_all({SECTION, ADIAERESIS}));
    EXPECT_TRUE(pool.keep({SECTION, ADIAERESIS}).empty()) << "every keycode is down";

    // Each freed keycode lets keep rebind one displaced keysym, until both are kept again.
    pool.release(250);
    const auto again = pool.keep({SECTION, ADIAERESIS});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].keycode, 250u);
    pool.release(251);
    EXPECT_EQ(pool.keep({SECTION, ADIAERESIS}).size(), 1u);
    EXPECT_TRUE(pool.keeps_all({SECTION, ADIAERESIS}));
}

struct OutnumberedCase {
    std::size_t keycodes;
    std::size_t keysyms;
    // How many of the keysyms keep may bind, given the keycodes.
    std::size_t kept;
};

void PrintTo(const OutnumberedCase& outnumbered, std::ostream* out) {
    *out << outnumbered.keysyms << " keysyms on " << outnumbered.keycodes << " keycodes";
}

class KeptWhenOutnumbered : public ::testing::TestWithParam<OutnumberedCase> {};

// The first keysyms are kept; a few keycodes stay for the others, bound at their steps.
TEST_P(KeptWhenOutnumbered, LeavesKeycodesForTheStepsOfTheRest) {
    std::vector<unsigned> keycodes;
    // Keycodes count up from 200 and keysyms from 0x1000400.
    for (unsigned i = 0; i < GetParam().keycodes; ++i) keycodes.push_back(200 + i);
    std::vector<std::uint32_t> keysyms;
    for (std::uint32_t i = 0; i < GetParam().keysyms; ++i) keysyms.push_back(0x1000400 + i);
    ScratchKeycodePool pool(keycodes, 1s);
    const auto leases = pool.keep(keysyms);
    ASSERT_EQ(leases.size(), GetParam().kept);
    // Kept leases follow the keysyms' order, so those left out are the last ones.
    for (std::size_t i = 0; i < leases.size(); ++i) EXPECT_EQ(leases[i].keysym, keysyms[i]);
    // A character that appears at its step, a new plate's.
    const auto rest = pool.acquire(0x1000400 + static_cast<std::uint32_t>(GetParam().keysyms));
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->needs_binding);
    const auto kept = keycodes_of(leases);
    // Only when every keycode is kept must the step displace one; otherwise it lands on a keycode
    // keep left free.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), rest->keycode),
              GetParam().kept == GetParam().keycodes ? 1 : 0)
        << "a keycode left free when there is one";
}

// 19 on 19 keeps all; 32 on 19 keeps 15, leaving 4 keycodes free; 5 on 3 keeps 2, leaving 1; 2 on
// 1 keeps the only keycode.
INSTANTIATE_TEST_SUITE_P(Sizes, KeptWhenOutnumbered,
                         ::testing::Values(OutnumberedCase{19, 19, 19}, OutnumberedCase{19, 32, 15},
                                           OutnumberedCase{3, 5, 2}, OutnumberedCase{1, 2, 1}),
                         [](const auto& info) {
                             // Names read as keysyms_on_keycodes, as in 32_on_19.
                             return std::to_string(info.param.keysyms) + "_on_" +
                                    std::to_string(info.param.keycodes);
                         });

}  // namespace
