// The motion table alone, fed stories in milliseconds: commands, the
// watch's ticks and the samples of a small joint that takes the words
// reaching it while its link is up. Each story is judged by what the joint
// ends up doing and by the words that went out, not by the table's rules.
#include "owner/joint_table.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr long long ms = 1000000LL;

// A joint as the table's words leave it: enabled or limp, its mode and
// targets, and a hand that turns it while it is limp.
struct ModelJoint
{
    bool enabled = true;
    int mode = 2;
    float targets[8] = {};
    bool calibrating = false;
    bool upgraded = false;
    float hand = 0.0f;  // deg/s, while limp
    float noise = 0.0f; // deg/s, alternating
    float coast = 0.0f; // deg/s of a limp joint still coasting
    float velocity_now = 0.0f;
    float current_now = 0.0f;
    // Words dropped by the actuator itself (a full queue) while it still
    // answers its polls.
    bool deaf = false;

    void take(joint::Word const& word, joint::Command const& own)
    {
        using K = joint::Word::Kind;
        if (deaf)
            return;
        switch (word.kind) {
        case K::enable:
            enabled = !calibrating;
            std::fill(std::begin(targets), std::end(targets), 0.0f);
            return;
        case K::disable:
            if (enabled)
                coast = velocity_now;
            enabled = false;
            return;
        case K::calibrate:
            calibrating = !enabled;
            return;
        case K::mode:
            if (word.mode != mode)
                std::fill(std::begin(targets), std::end(targets), 0.0f);
            mode = word.mode;
            return;
        case K::set_point:
            if (enabled)
                targets[word.mode] = word.value;
            return;
        case K::own:
            if (own.kind == joint::Command::Kind::mode_word)
                take(joint::Word{K::mode, own.mode, 0.0f, word.road}, own);
            else if (own.kind == joint::Command::Kind::set_point && enabled)
                targets[own.mode] = own.value;
            return;
        case K::upgrade:
            upgraded = true;
            return;
        default:
            return;
        }
    }
    void advance(long long step_ns)
    {
        if (enabled) {
            velocity_now = mode == 2 ? targets[2] : mode == 3 ? targets[3] * 20.0f : 0.0f;
            current_now = mode == 3 ? targets[3] : velocity_now / 100.0f;
        } else {
            coast *= std::exp(-double(step_ns) / 150e6);
            if (std::fabs(coast) < 0.5f)
                coast = 0.0f;
            velocity_now = calibrating ? 40.0f : hand != 0.0f ? hand : coast;
            current_now = 0.0f;
        }
    }
};

// The table beside the joint: the glue's part, in milliseconds.
struct Bench
{
    joint::State state;
    joint::Samples all;
    ModelJoint model;
    long long now = 1000 * ms;
    float position = 0.0f;
    std::function<bool(long long)> link = [](long long) { return true; };
    bool polled = true; // a page charts the joint (or the watch polls it)
    // Whether the polls' answers reach the table (a busy machine holds the
    // tool's threads up) while the words still reach the joint.
    std::function<bool(long long)> answers = [](long long) { return true; };
    // The watch's ticks wait until then, as a held-up GUI thread's do, while
    // the samples come on.
    long long ticks_from = 0;
    long long last_sample = 0;
    std::vector<std::pair<long long, joint::Word>> sent;
    int named = 0;
    bool named_disable = false;
    int upgrade_refused = 0;
    int streaming = 0;
    int flip = 1;

    joint::Samples window() const
    {
        joint::Samples seen;
        auto const copy = [this](std::vector<joint::Point> const& from, std::vector<joint::Point>& into) {
            for (joint::Point const& p : from)
                if (p.time > now - 1000 * ms)
                    into.push_back(p);
        };
        copy(all.position, seen.position);
        copy(all.velocity, seen.velocity);
        copy(all.current, seen.current);
        copy(all.torque, seen.torque);
        return seen;
    }
    void apply(joint::Step const& step, joint::Command const& own)
    {
        state = step.next;
        for (joint::Word const& word : step.words) {
            sent.emplace_back(now, word);
            if (link(now))
                model.take(word, own);
        }
        named += step.named ? 1 : 0;
        named_disable = named_disable || step.named_disable;
        upgrade_refused += step.upgrade_refused ? 1 : 0;
    }
    joint::Step command(joint::Command c)
    {
        c.streamed = streaming;
        streaming = 0;
        joint::Step const step = joint::step(state, joint::Event{joint::Event::Kind::command, c, now}, window());
        apply(step, c);
        return step;
    }
    void run_for(long long length)
    {
        long long const end = now + length;
        while (now < end) {
            now += 5 * ms;
            model.advance(5 * ms);
            position += model.velocity_now * 0.005f;
            bool const watched = joint::watching(state);
            if ((polled || watched) && now - last_sample >= 15 * ms && link(now) && answers(now)) {
                float const noise = model.noise * float(flip);
                flip = -flip;
                all.position.push_back({now, position});
                all.velocity.push_back({now, model.velocity_now + noise});
                all.current.push_back({now, model.current_now});
                all.torque.push_back({now, 0.0f});
                last_sample = now;
            }
            if (watched && now % (20 * ms) == 0 && now >= ticks_from)
                apply(joint::step(state, joint::Event{joint::Event::Kind::tick, {}, now}, window()), {});
        }
    }
    int count(joint::Word::Kind kind, long long from = 0) const
    {
        int n = 0;
        for (auto const& s : sent)
            n += s.first >= from && s.second.kind == kind ? 1 : 0;
        return n;
    }
    int words_since(long long from) const
    {
        int n = 0;
        for (auto const& s : sent)
            n += s.first >= from ? 1 : 0;
        return n;
    }
};

joint::Command cmd(joint::Command::Kind kind, int mode = 0, float value = 0.0f)
{
    joint::Command c;
    c.kind = kind;
    c.mode = mode;
    c.value = value;
    c.frame = true;
    return c;
}

using K = joint::Command::Kind;
using W = joint::Word::Kind;

// A joint the operator set turning at `speed` in velocity mode.
void turning(Bench& b, float speed)
{
    b.command(cmd(K::enable));
    b.command(cmd(K::mode_word, 2));
    b.command(cmd(K::set_point, 2, speed));
    b.run_for(300 * ms);
}

// The link down from `from` for `length` (in the bench's own time).
std::function<bool(long long)> drop(long long from, long long length)
{
    return [from, length](long long t) { return t < from || t >= from + length; };
}

} // namespace

class TestOwnerTable : public QObject
{
    Q_OBJECT

private slots:
    // Ends that land, and the words that go after them, by the joint's
    // own samples.
    void an_end_lands_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addRow("stop of a turning joint") << "stop";
        QTest::addRow("stop at rest, encoder noise of 2.9 deg/s") << "stop_noise";
        QTest::addRow("disable of a turning joint") << "disable";
        QTest::addRow("disable at rest") << "disable_rest";
        QTest::addRow("velocity 0 of the series page") << "velocity_zero";
    }
    void an_end_lands()
    {
        QFETCH(QString, story);
        Bench b;
        turning(b, story.endsWith(QLatin1String("rest")) || story.endsWith(QLatin1String("noise")) ? 0.0f : 30.0f);
        if (story == QLatin1String("stop_noise"))
            b.model.noise = 2.9f;
        long long const t0 = b.now;
        if (story.startsWith(QLatin1String("stop")))
            b.command(cmd(K::stop));
        else if (story == QLatin1String("velocity_zero"))
            b.command(cmd(K::set_point, 2, 0.0f));
        else
            b.command(cmd(K::disable));
        b.run_for(1500 * ms);
        QVERIFY2(!joint::watching(b.state), qPrintable(story));
        QVERIFY(!joint::told_to_move(b.state));
        QCOMPARE(b.model.velocity_now, 0.0f);
        QCOMPARE(b.named, 0);
        // Ended well within the second, then silent.
        QCOMPARE(b.words_since(t0 + 700 * ms), 0);
    }

    // A hand on a limp joint is no motion under command: after its Disable
    // the joint gets the disable word (repeated until seen) and nothing else.
    void a_hand_on_a_limp_joint_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addRow("told nothing") << "nothing";
        QTest::addRow("told a velocity, at rest") << "velocity";
        QTest::addRow("told a current, at rest") << "current";
        QTest::addRow("told a velocity, disabled while turning") << "turning";
    }
    void a_hand_on_a_limp_joint()
    {
        QFETCH(QString, before);
        Bench b;
        b.model.enabled = true;
        if (before == QLatin1String("velocity") || before == QLatin1String("current")) {
            int const mode = before == QLatin1String("velocity") ? 2 : 3;
            b.command(cmd(K::enable));
            b.command(cmd(K::mode_word, mode));
            b.command(cmd(K::set_point, mode, mode == 2 ? 30.0f : 1.0f));
            b.run_for(300 * ms);
            b.command(cmd(K::set_point, mode, 0.0f));
            b.run_for(500 * ms);
        } else if (before == QLatin1String("turning")) {
            turning(b, 30.0f);
        } else {
            b.run_for(300 * ms);
        }
        long long const t0 = b.now;
        b.command(cmd(K::disable));
        b.run_for(100 * ms);
        b.model.hand = 20.0f;
        b.run_for(7000 * ms);
        QCOMPARE(b.count(W::mode, t0), 0);
        if (before != QLatin1String("turning"))
            QCOMPARE(b.count(W::set_point, t0), 0);
        QVERIFY2(b.count(W::disable, t0 + 2000 * ms) == 0, "the disable word went on under the hand");
        QVERIFY(!joint::watching(b.state));
        QCOMPARE(b.named, 0);
    }

    // A Stop or Disable lost in a drop stays in force over a later word
    // the joint never took; once the link is back the joint does the
    // latest word or the earlier end, never the old motion.
    void a_lost_end_and_a_later_word_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("later");
        QTest::addColumn<int>("drop_ms");
        QTest::addColumn<int>("later_ms");
        QTest::addColumn<float>("expected"); // deg/s once back; NaN: limp
        float const limp = std::numeric_limits<float>::quiet_NaN();
        QTest::addRow("stop, calibrate, 2 s") << "stop"
                                              << "calibrate" << 2000 << 600 << 0.0f;
        QTest::addRow("disable, calibrate, 2 s") << "disable"
                                                 << "calibrate" << 2000 << 600 << limp;
        QTest::addRow("stop, velocity 20, 2 s") << "stop"
                                                << "velocity" << 2000 << 600 << 20.0f;
        QTest::addRow("disable, velocity 20, 2 s") << "disable"
                                                   << "velocity" << 2000 << 600 << limp;
        QTest::addRow("stop, calibrate, 4 s") << "stop"
                                              << "calibrate" << 4000 << 1500 << 0.0f;
        QTest::addRow("disable, calibrate, 4 s") << "disable"
                                                 << "calibrate" << 4000 << 1500 << limp;
        QTest::addRow("stop, enable, 2 s") << "stop"
                                           << "enable" << 2000 << 600 << 0.0f;
        QTest::addRow("disable, enable, 2 s") << "disable"
                                              << "enable" << 2000 << 600 << 0.0f;
        QTest::addRow("stop alone (control)") << "stop"
                                              << "none" << 2000 << 600 << 0.0f;
        QTest::addRow("disable alone (control)") << "disable"
                                                 << "none" << 2000 << 600 << limp;
    }
    void a_lost_end_and_a_later_word()
    {
        QFETCH(QString, end);
        QFETCH(QString, later);
        QFETCH(int, drop_ms);
        QFETCH(int, later_ms);
        QFETCH(float, expected);
        Bench b;
        turning(b, 30.0f);
        long long const back = b.now + drop_ms * ms;
        b.link = drop(b.now, drop_ms * ms);
        b.run_for(50 * ms);
        b.command(cmd(end == QLatin1String("stop") ? K::stop : K::disable));
        b.run_for((later_ms - 50) * ms);
        if (later == QLatin1String("calibrate")) {
            // The calibration's own steps: its Disable, its word, its Disable.
            b.command(cmd(K::disable_in_sequence));
            b.run_for(300 * ms);
            b.command(cmd(K::calibrate));
            b.run_for(300 * ms);
            b.command(cmd(K::disable_in_sequence));
        } else if (later == QLatin1String("velocity")) {
            b.command(cmd(K::mode_word, 2));
            b.command(cmd(K::set_point, 2, 20.0f));
        } else if (later == QLatin1String("enable")) {
            b.command(cmd(K::enable));
        }
        b.run_for(back + 1500 * ms - b.now);
        QVERIFY2(b.model.velocity_now != 30.0f, "the old motion goes on");
        if (std::isnan(expected)) {
            QVERIFY2(!b.model.enabled, "not limp");
            QCOMPARE(b.model.velocity_now, 0.0f);
        } else {
            QVERIFY2(b.model.enabled, "limp");
            QCOMPARE(b.model.velocity_now, expected);
        }
        QVERIFY(!joint::watching(b.state));
    }

    // A joint that answers its polls but drops the words (a full queue)
    // still does its motion: the Disable and the rest set-points go on until
    // it is seen limp, however long it has answered meanwhile.
    void a_disable_not_taken_while_answering_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addRow("velocity 30") << 2;
        QTest::addRow("current 1 A") << 3;
    }
    void a_disable_not_taken_while_answering()
    {
        QFETCH(int, mode);
        Bench b;
        b.command(cmd(K::enable));
        b.command(cmd(K::mode_word, mode));
        b.command(cmd(K::set_point, mode, mode == 2 ? 30.0f : 1.0f));
        b.run_for(300 * ms);
        b.model.deaf = true;
        b.command(cmd(K::disable));
        b.run_for(1500 * ms);
        QVERIFY2(joint::watching(b.state), "the watch took a joint still driven for limp");
        b.model.deaf = false;
        b.run_for(1000 * ms);
        QVERIFY(!b.model.enabled);
        QCOMPARE(b.model.velocity_now, 0.0f);
        QVERIFY(!joint::watching(b.state));
    }

    // A joint turning at 40 deg/s by what an earlier copy told it (this one
    // told it nothing), its link down; Disable `into_ms` into the drop
    // (800: long unseen; 0: as the drop begins, the joint still counted as
    // answering), the link back 300 ms later, and the watch held up for
    // `held_ms` from then while the samples come on (a busy machine holds
    // the GUI thread up for most of a second). The joint turning on is not
    // a limp joint turned by hand: a disable word goes once it answers
    // again, and it is limp and at rest. The control: a watch not held up.
    void a_disable_lost_in_a_drop_lands_once_the_joint_answers_data()
    {
        QTest::addColumn<int>("into_ms");
        QTest::addColumn<int>("held_ms");
        QTest::addRow("800 ms into the drop, the watch not held up (control)") << 800 << 0;
        QTest::addRow("800 ms into the drop, the watch held up 800 ms") << 800 << 800;
        QTest::addRow("as the drop begins, the watch held up 800 ms") << 0 << 800;
    }
    void a_disable_lost_in_a_drop_lands_once_the_joint_answers()
    {
        QFETCH(int, into_ms);
        QFETCH(int, held_ms);
        Bench b;
        b.model.targets[2] = 40.0f;
        b.run_for(300 * ms);
        long long const back = b.now + (into_ms + 300) * ms;
        b.link = drop(b.now, (into_ms + 300) * ms);
        b.run_for(into_ms * ms);
        b.command(cmd(K::disable));
        b.ticks_from = back + held_ms * ms;
        b.run_for(back - b.now);
        b.run_for(2000 * ms);
        int const heard = b.count(W::disable, back);
        QVERIFY2(!b.model.enabled, qPrintable(QStringLiteral("still enabled, turning at %1 deg/s; %2 disable words "
                                                             "once the link was back")
                                                  .arg(double(b.model.velocity_now))
                                                  .arg(heard)));
        QCOMPARE(b.model.velocity_now, 0.0f);
        QVERIFY(heard > 0);
        QVERIFY(!joint::watching(b.state));
    }

    // A joint turning at 30 deg/s, its link down for 4 s: Stop (lost),
    // then a velocity of 20 1.5 s later (lost too), the watch held up for
    // `held_ms` once the link is back while the samples come on. The later
    // word is repeated once the joint answers, and the joint turns at 20.
    // The control: a watch not held up.
    void a_later_word_lost_in_a_drop_lands_once_the_joint_answers_data()
    {
        QTest::addColumn<int>("held_ms");
        QTest::addRow("the watch not held up (control)") << 0;
        QTest::addRow("the watch held up 800 ms") << 800;
    }
    void a_later_word_lost_in_a_drop_lands_once_the_joint_answers()
    {
        QFETCH(int, held_ms);
        Bench b;
        turning(b, 30.0f);
        long long const back = b.now + 4000 * ms;
        b.link = drop(b.now, 4000 * ms);
        b.command(cmd(K::stop));
        b.run_for(1500 * ms);
        b.command(cmd(K::mode_word, 2));
        b.command(cmd(K::set_point, 2, 20.0f));
        b.ticks_from = back + held_ms * ms;
        b.run_for(back - b.now);
        b.run_for(2000 * ms);
        QVERIFY2(b.model.velocity_now == 20.0f,
                 qPrintable(QStringLiteral("turning at %1 deg/s; %2 words once the link was back")
                                .arg(double(b.model.velocity_now))
                                .arg(b.words_since(back))));
        QVERIFY(!joint::watching(b.state));
    }

    // A later word given as the link drops, its end lost in the drop: the
    // joint still counts as answering (its newest sample younger than
    // alive_ns), but hears neither. Once the link is back it does the
    // later set-point, or the earlier end where the later word was a
    // calibration or an enable, never the old 30 deg/s. Controls: the same
    // words given with the link up, the drop beginning 10 or 300 ms after.
    void a_later_word_as_the_link_drops_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("later");
        QTest::addColumn<int>("into_ms"); // the later word, into the drop; < 0: before it
        QTest::addColumn<QString>("expected");
        QTest::addRow("stop, velocity 20 at 10 ms") << "stop"
                                                    << "velocity" << 10 << "20";
        QTest::addRow("stop, velocity 20 at 100 ms") << "stop"
                                                     << "velocity" << 100 << "20";
        QTest::addRow("stop, current mode and 1 A at 10 ms") << "stop"
                                                             << "current" << 10 << "current";
        QTest::addRow("stop, calibrate at 10 ms") << "stop"
                                                  << "calibrate" << 10 << "rest";
        QTest::addRow("disable, calibrate at 10 ms") << "disable"
                                                     << "calibrate" << 10 << "limp";
        QTest::addRow("disable, velocity 20 at 10 ms") << "disable"
                                                       << "velocity" << 10 << "limp";
        QTest::addRow("stop, enable at 10 ms") << "stop"
                                               << "enable" << 10 << "rest";
        QTest::addRow("disable, enable at 10 ms") << "disable"
                                                  << "enable" << 10 << "rest";
        QTest::addRow("stop, velocity 20, heard, then the drop (control)") << "stop"
                                                                           << "velocity" << -10 << "20";
        QTest::addRow("disable, calibrate, heard, the drop 300 ms later (control)")
            << "disable"
            << "calibrate" << -300 << "calibrating";
    }
    void a_later_word_as_the_link_drops()
    {
        QFETCH(QString, end);
        QFETCH(QString, later);
        QFETCH(int, into_ms);
        QFETCH(QString, expected);
        Bench b;
        turning(b, 30.0f);
        long long const drop_at = b.now + std::max(0, -into_ms) * ms;
        long long const back = drop_at + 4000 * ms;
        b.link = drop(drop_at, 4000 * ms);
        b.command(cmd(end == QLatin1String("stop") ? K::stop : K::disable));
        if (into_ms < 0)
            b.run_for(5 * ms);
        else
            b.run_for(into_ms * ms);
        if (later == QLatin1String("velocity")) {
            b.command(cmd(K::mode_word, 2));
            b.command(cmd(K::set_point, 2, 20.0f));
        } else if (later == QLatin1String("current")) {
            b.command(cmd(K::mode_word, 3));
            b.command(cmd(K::set_point, 3, 1.0f));
        } else if (later == QLatin1String("calibrate")) {
            b.command(cmd(K::calibrate));
        } else if (later == QLatin1String("enable")) {
            b.command(cmd(K::enable));
        }
        b.run_for(back + 1500 * ms - b.now);
        QString const seen = QStringLiteral("%1, mode %2, %3 deg/s; %4 words once the link was back")
                                 .arg(b.model.enabled ? "enabled" : "limp")
                                 .arg(b.model.mode)
                                 .arg(double(b.model.velocity_now))
                                 .arg(b.words_since(back));
        QVERIFY2(b.model.velocity_now != 30.0f, qPrintable("the old motion goes on: " + seen));
        if (expected == QLatin1String("20"))
            QVERIFY2(b.model.enabled && b.model.mode == 2 && b.model.velocity_now == 20.0f, qPrintable(seen));
        else if (expected == QLatin1String("current"))
            QVERIFY2(b.model.enabled && b.model.mode == 3 && b.model.current_now == 1.0f, qPrintable(seen));
        else if (expected == QLatin1String("rest"))
            QVERIFY2(b.model.enabled && b.model.velocity_now == 0.0f, qPrintable(seen));
        else if (expected == QLatin1String("limp"))
            QVERIFY2(!b.model.enabled && b.model.velocity_now == 0.0f, qPrintable(seen));
        else
            QVERIFY2(!b.model.enabled && b.model.calibrating, qPrintable(seen));
        QVERIFY(!joint::watching(b.state));
    }

    // The joint's answers held up for 400 ms (a busy machine: the link
    // works, the words land) while the operator gives an end and at once a
    // later word: the joint does the later word, as told last.
    void the_latest_word_wins_while_answers_are_late_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QString>("expected");
        QTest::addRow("disable, then enable") << "disable"
                                              << "enable"
                                              << "enabled at rest";
        QTest::addRow("stop, then velocity 20") << "stop"
                                                << "velocity"
                                                << "20";
    }
    void the_latest_word_wins_while_answers_are_late()
    {
        QFETCH(QString, end);
        QFETCH(QString, later);
        QFETCH(QString, expected);
        Bench b;
        turning(b, 30.0f);
        b.answers = drop(b.now, 400 * ms);
        b.run_for(200 * ms);
        b.command(cmd(end == QLatin1String("stop") ? K::stop : K::disable));
        b.run_for(10 * ms);
        if (later == QLatin1String("enable")) {
            b.command(cmd(K::enable));
        } else {
            b.command(cmd(K::mode_word, 2));
            b.command(cmd(K::set_point, 2, 20.0f));
        }
        b.run_for(3000 * ms);
        QString const seen = QStringLiteral("%1, %2 deg/s; %3 disable words after the later word")
                                 .arg(b.model.enabled ? "enabled" : "limp")
                                 .arg(double(b.model.velocity_now))
                                 .arg(b.count(W::disable, b.now - 2990 * ms));
        if (expected == QLatin1String("20"))
            QVERIFY2(b.model.enabled && b.model.velocity_now == 20.0f, qPrintable(seen));
        else
            QVERIFY2(b.model.enabled && b.model.velocity_now == 0.0f, qPrintable(seen));
        QVERIFY(!joint::watching(b.state));
    }

    // A later word given while the joint answers replaces the Stop: the
    // operator's latest word wins.
    void a_later_word_heard_replaces_the_stop()
    {
        Bench b;
        turning(b, 30.0f);
        b.command(cmd(K::stop));
        b.run_for(40 * ms);
        b.command(cmd(K::set_point, 2, -20.0f));
        b.run_for(1500 * ms);
        QCOMPARE(b.model.velocity_now, -20.0f);
        QVERIFY(!joint::watching(b.state));
        QVERIFY(joint::told_to_move(b.state));
    }

    // A later word given 40 ms after an end while the joint answers: it is
    // heard, and nothing of the end follows it (a repeated rest would stop
    // the joint for a moment; a disable word would break into the
    // calibration).
    void a_later_word_heard_is_not_undone_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("later");
        QTest::addRow("stop, velocity -20") << "stop"
                                            << "velocity";
        QTest::addRow("stop, current mode and 1 A") << "stop"
                                                    << "current";
        QTest::addRow("disable, calibrate") << "disable"
                                            << "calibrate";
    }
    void a_later_word_heard_is_not_undone()
    {
        QFETCH(QString, end);
        QFETCH(QString, later);
        Bench b;
        turning(b, 30.0f);
        b.command(cmd(end == QLatin1String("stop") ? K::stop : K::disable));
        b.run_for(40 * ms);
        long long const given = b.now;
        int later_mode = 0;
        if (later == QLatin1String("velocity")) {
            b.command(cmd(K::set_point, 2, -20.0f));
        } else if (later == QLatin1String("current")) {
            later_mode = 3;
            b.command(cmd(K::mode_word, 3));
            b.command(cmd(K::set_point, 3, 1.0f));
        } else {
            b.command(cmd(K::calibrate));
        }
        b.run_for(1500 * ms);
        static char const* const kind_names[] = {"own",  "enable",    "disable", "calibrate", "zero",
                                                 "mode", "set-point", "hold",    "upgrade"};
        QStringList undoing;
        for (auto const& s : b.sent) {
            joint::Word const& w = s.second;
            if (s.first <= given)
                continue;
            bool const rest = w.kind == W::set_point && w.value == 0.0f;
            bool const other_mode = w.kind == W::mode && w.mode != later_mode;
            if (rest || other_mode || w.kind == W::disable || w.kind == W::calibrate)
                undoing << QStringLiteral("%1 ms after: %2, mode %3, value %4")
                               .arg((s.first - given) / ms)
                               .arg(QLatin1String(kind_names[int(w.kind)]))
                               .arg(w.mode)
                               .arg(double(w.value));
        }
        QVERIFY2(undoing.isEmpty(), qPrintable(undoing.join(QStringLiteral("; "))));
        QVERIFY(!joint::watching(b.state));
        if (later == QLatin1String("calibrate"))
            QVERIFY(b.model.calibrating);
        else
            QVERIFY(b.model.enabled && b.model.velocity_now != 0.0f);
    }

    // The upgrade's request goes only once its Disable has landed and the
    // joint is still; otherwise it does not go, and that is said.
    void the_upgrade_waits_for_its_disable_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("drop_ms");
        QTest::addColumn<bool>("sent");
        QTest::addRow("at rest, link up") << 0 << 0 << true;
        QTest::addRow("turning at 60, 2 s drop") << 60 << 2000 << true;
        QTest::addRow("turning at 60, link down for good") << 60 << 100000 << false;
    }
    void the_upgrade_waits_for_its_disable()
    {
        QFETCH(int, speed);
        QFETCH(int, drop_ms);
        QFETCH(bool, sent);
        Bench b;
        turning(b, float(speed));
        b.link = drop(b.now, drop_ms * ms);
        b.run_for(50 * ms);
        long long const t0 = b.now;
        b.command(cmd(K::disable));
        b.command(cmd(K::upgrade));
        b.run_for(6000 * ms);
        QCOMPARE(b.model.upgraded, sent);
        QCOMPARE(b.upgrade_refused, sent ? 0 : 1);
        QCOMPARE(b.count(W::upgrade, t0), sent ? 1 : 0);
        if (sent) {
            QVERIFY(!b.model.enabled);
            // Nothing of the owner's follows the request.
            long long at = 0;
            for (auto const& s : b.sent)
                at = s.second.kind == W::upgrade ? s.first : at;
            QCOMPARE(b.words_since(at + 1), 0);
        }
    }

    // A command after the upgrade was asked for gives it up.
    void a_later_word_gives_up_the_upgrade()
    {
        Bench b;
        turning(b, 30.0f);
        b.link = drop(b.now, 1000 * ms);
        b.command(cmd(K::disable));
        b.command(cmd(K::upgrade));
        b.run_for(200 * ms);
        b.command(cmd(K::stop));
        b.run_for(3000 * ms);
        QCOMPARE(b.upgrade_refused, 1);
        QVERIFY(!b.model.upgraded);
    }

    // A joint never seen again is named once and then no longer counts as
    // told to move; its words go on, and land when it answers again.
    void a_joint_never_seen_again()
    {
        Bench b;
        turning(b, 30.0f);
        bool back = false;
        b.link = [&back](long long) { return back; };
        b.command(cmd(K::stop));
        b.run_for(3500 * ms);
        QVERIFY(joint::told_to_move(b.state));
        QCOMPARE(b.named, 0);
        b.run_for(1000 * ms);
        QCOMPARE(b.named, 1);
        QVERIFY(!joint::told_to_move(b.state));
        b.run_for(10000 * ms);
        QCOMPARE(b.named, 1);
        back = true;
        b.run_for(1000 * ms);
        QCOMPARE(b.model.velocity_now, 0.0f);
        QVERIFY(!joint::watching(b.state));
    }

    // An end let go of at a clearing goes to the next entry of the address.
    void an_end_carried_over_a_clearing()
    {
        Bench b;
        turning(b, 30.0f);
        b.link = drop(b.now, 2000 * ms);
        b.command(cmd(K::disable));
        b.run_for(300 * ms);
        QVERIFY(joint::watching(b.state));
        b.command(cmd(K::rest));
        b.state = joint::carried(b.state);
        b.run_for(3000 * ms);
        QVERIFY(!b.model.enabled);
        QCOMPARE(b.model.velocity_now, 0.0f);
        QVERIFY(!joint::watching(b.state));
        QCOMPARE(b.named, 0); // it was named at the clearing
    }

    // The road of each set-point after a stream closed on the fast port.
    void words_keep_their_order_data()
    {
        QTest::addColumn<int>("stream");
        QTest::addColumn<bool>("own_port");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("road");
        using R = joint::Word::Road;
        QTest::addRow("current stream, then velocity") << 3 << true << 2 << int(R::control);
        QTest::addRow("velocity stream, then current") << 2 << true << 3 << int(R::control);
        QTest::addRow("velocity stream, then velocity") << 2 << true << 2 << int(R::control_and_frame);
        QTest::addRow("current stream, then current") << 3 << true << 3 << int(R::control_and_frame);
        QTest::addRow("velocity stream, one port, then velocity") << 2 << false << 2 << int(R::control);
    }
    void words_keep_their_order()
    {
        QFETCH(int, stream);
        QFETCH(bool, own_port);
        QFETCH(int, mode);
        QFETCH(int, road);
        Bench b;
        b.command(cmd(K::enable));
        b.command(cmd(K::stream, stream));
        b.streaming = stream;
        joint::Command stop = cmd(K::stop);
        stop.fast = true;
        stop.frame_own_port = own_port;
        joint::Step const stopped = b.command(stop);
        QCOMPARE(int(stopped.words.front().road), int(joint::Word::Road::closing));
        QCOMPARE(stopped.words.front().mode, stream);
        joint::Step const word = b.command(cmd(K::mode_word, mode));
        QCOMPARE(word.words.size(), std::size_t(1));
        QCOMPARE(int(word.words.front().road), int(joint::Word::Road::control));
        joint::Step const value = b.command(cmd(K::set_point, mode, 60.0f));
        QCOMPARE(value.words.size(), std::size_t(1));
        QCOMPARE(int(value.words.front().road), road);
        // The enable word ends it: frames older than it are done with.
        b.command(cmd(K::enable));
        QCOMPARE(int(b.command(cmd(K::set_point, mode, 10.0f)).words.front().road), int(joint::Word::Road::control));
    }

    // A creeping joint is turning; encoder noise is not.
    void sight_of_creep_and_noise_data()
    {
        QTest::addColumn<float>("velocity");
        QTest::addColumn<float>("noise");
        QTest::addColumn<int>("sight");
        QTest::addRow("creep at 2 deg/s") << 2.0f << 0.0f << int(joint::Sight::turning);
        QTest::addRow("noise of 2.9 deg/s") << 0.0f << 2.9f << int(joint::Sight::still);
        QTest::addRow("turning at 30") << 30.0f << 0.0f << int(joint::Sight::turning);
        QTest::addRow("held still") << 0.0f << 0.0f << int(joint::Sight::still);
    }
    void sight_of_creep_and_noise()
    {
        QFETCH(float, velocity);
        QFETCH(float, noise);
        QFETCH(int, sight);
        Bench b;
        b.model.enabled = true;
        b.model.mode = 2;
        b.model.targets[2] = velocity;
        b.model.noise = noise;
        b.run_for(600 * ms);
        QCOMPARE(int(joint::sight(b.window(), b.now)), sight);
        b.link = [](long long) { return false; };
        b.run_for(600 * ms);
        QCOMPARE(int(joint::sight(b.window(), b.now)), int(joint::Sight::unseen));
    }

    // A creeping joint told to stop is not taken as at rest.
    void a_creeping_stop_is_not_confirmed()
    {
        Bench b;
        turning(b, 30.0f);
        b.command(cmd(K::stop));
        b.model.mode = 0; // the joint ignores the rest and creeps on
        b.model.enabled = false;
        b.model.hand = 2.0f;
        b.run_for(2000 * ms);
        QVERIFY(joint::watching(b.state));
        QVERIFY(b.count(W::set_point, b.now - 500 * ms) >= 4);
    }

    // The zero is refused while a stream runs or a target is held.
    void zero_refusals_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("refused");
        QTest::addRow("enabled, no target") << "enable" << false;
        QTest::addRow("enabled, a target held") << "target" << true;
        QTest::addRow("a stream running") << "stream" << true;
        QTest::addRow("a target, then disabled") << "target_disabled" << false;
    }
    void zero_refusals()
    {
        QFETCH(QString, before);
        QFETCH(bool, refused);
        Bench b;
        b.command(cmd(K::enable));
        if (before.startsWith(QLatin1String("target")))
            b.command(cmd(K::position_target, 1, 10.0f));
        if (before == QLatin1String("target_disabled"))
            b.command(cmd(K::disable));
        joint::Command zero = cmd(K::zero);
        joint::Step const step = joint::step(b.state,
                                             joint::Event{joint::Event::Kind::command,
                                                          [&] {
                                                              zero.streamed = before == QLatin1String("stream") ? 2 : 0;
                                                              return zero;
                                                          }(),
                                                          b.now},
                                             b.window());
        QCOMPARE(step.refused, refused);
        QCOMPARE(step.words.empty(), refused);
        QCOMPARE(step.next.commands, b.state.commands + (refused ? 0 : 1));
    }
};

QTEST_GUILESS_MAIN(TestOwnerTable)
#include "tst_owner_table.moc"
