// Sample and waveform buffers of an actuator thread: the non-blocking append
// with its resolution levels, the look-ups by time, the newest-sample reads,
// the clear, one producer racing readers that hold the lock, and the pages'
// reader with its choice of level for a window.

#include "link/actuator_thread.h"
#include "link/sample_reader.h"

#include <QElapsedTimer>
#include <QPair>
#include <QRandomGenerator>
#include <QReadWriteLock>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "sanitizer.h"

using TimeData = ActuatorThread::TimeData;
using ControlData = ActuatorThread::ActuatorControlData;
using Chart = ControlData::chart_data_t;
using Points = QVector<QPair<qint64, float>>;
using Counts = QVector<int>;

Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Counts)

namespace {

constexpr float float_max = 3.4028235e38f;

Points points_of(QVector<TimeData> const& v)
{
    Points p;
    for (TimeData const& d : v)
        p.append({d.time, d.value});
    return p;
}

Counts level_counts(Chart const& chart)
{
    Counts c;
    for (QVector<TimeData> const& level : chart.levels)
        c.append(level.size());
    return c;
}

QVector<TimeData> samples_at(QVector<long long> const& times)
{
    QVector<TimeData> v;
    for (long long t : times)
        v.append(TimeData{t, 0.0f, {}});
    return v;
}

// Straight transcription of the reduction rules, visiting every level on
// every sample, to check the buffer's version that stops early.
struct ModelChart
{
    std::vector<TimeData> levels[ControlData::level_count];

    void add(TimeData const& s)
    {
        levels[0].push_back(s);
        for (int k = 0; k + 1 < ControlData::level_count; ++k) {
            TimeData const l = levels[k].back();
            std::vector<TimeData>& up = levels[k + 1];
            int const g = int(up.size());
            if (g == 0 || g < int(levels[k].size()) / 10) {
                up.push_back(l);
                up.push_back(l);
                continue;
            }
            TimeData const a = up[g - 2];
            TimeData const b = up[g - 1];
            bool const low_is_b = a.value > b.value;
            int const low = low_is_b ? g - 1 : g - 2;
            int const high = low_is_b ? g - 2 : g - 1;
            if (up[low].value > l.value) {
                up.erase(up.begin() + low);
                up.push_back(l);
            } else if (l.value > up[high].value) {
                up.erase(up.begin() + high);
                up.push_back(l);
            }
        }
    }
};

bool same_sample(TimeData const& a, TimeData const& b)
{
    return a.time == b.time && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
}

} // namespace

class TestLinkBuffers : public QObject
{
    Q_OBJECT

private slots:
    void initial_state();

    void first_samples_data();
    void first_samples();

    void counts_data();
    void counts();

    void levels_match_reduction_rules_data();
    void levels_match_reduction_rules();

    void retention_data();
    void retention();
    void extremes_reach_every_level();
    void nan_enters_level0_only_as_sample();

    void append_while_reader_holds_lock();
    void error_samples();

    void index_by_time_data();
    void index_by_time();
    void index_by_time_on_chart_level();

    void index_by_time_lately_data();
    void index_by_time_lately();

    void newest_sample();
    void clear_keeps_extremes_and_staging();

    void window_level_data();
    void window_level();
    void reader_level0_lookups();
    void reader_waits_or_not();

    void writer_races_readers();
    void append_never_waits_for_a_queued_clear();

    void sent_values_reach_their_slot_data();
    void sent_values_reach_their_slot();
    void sent_values_full_ring();
};

void TestLinkBuffers::initial_state()
{
    ControlData data;
    for (Chart* c : {&data.position, &data.velocity, &data.current, &data.torque, &data.mos_temperature,
                     &data.armature_temperature, &data.foc_target_position, &data.foc_target_velocity,
                     &data.foc_target_current, &data.error_code, &data.vbus}) {
        QCOMPARE(level_counts(*c), Counts(8, 0));
        QCOMPARE(c->staged_count.load(), 0);
        QCOMPARE(c->min, float_max);
        QCOMPARE(c->max, -float_max);
    }
    for (ControlData::set_data_t* s : {&data.gen_wave_set, &data.position_set, &data.velocity_set, &data.current_set,
                                       &data.torque_set, &data.pd_set}) {
        QVERIFY(s->samples.isEmpty());
        QCOMPARE(level_counts(s->chart), Counts(8, 0));
        QCOMPARE(s->is_period, false);
        QCOMPARE(s->start_time, 0LL);
        QCOMPARE(s->period, 0LL);
        QCOMPARE(s->torque_ff, 0.0f);
        QCOMPARE(s->velocity_ff, 0.0f);
    }
    for (std::atomic<bool>* f : {&data.run_chart_flag, &data.position_flag, &data.velocity_flag, &data.current_flag,
                                 &data.torque_flag, &data.mos_temperature_flag, &data.armature_temperature_flag,
                                 &data.error_code_flag, &data.foc_target_position_flag, &data.foc_target_velocity_flag,
                                 &data.foc_target_current_flag, &data.info_selected_flag})
        QCOMPARE(f->load(), false);
    QCOMPARE(data.poll_count, 0);
    QCOMPARE(data.output_mode.load(), 0);
}

void TestLinkBuffers::first_samples_data()
{
    QTest::addColumn<Points>("input");
    QTest::addColumn<Points>("upper"); // expected content of each of levels 1 to 7
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");

    QTest::addRow("first sample") << Points{{1, 5}} << Points{{1, 5}, {1, 5}} << 5.0f << 5.0f;
    QTest::addRow("low then high") << Points{{1, 5}, {2, 3}, {3, 8}} << Points{{2, 3}, {3, 8}} << 3.0f << 8.0f;
    QTest::addRow("equal second keeps the first twice")
        << Points{{1, 4}, {2, 4}} << Points{{1, 4}, {1, 4}} << 4.0f << 4.0f;
    QTest::addRow("lower second") << Points{{1, 4}, {2, 2}} << Points{{1, 4}, {2, 2}} << 2.0f << 4.0f;
    QTest::addRow("higher second") << Points{{1, 4}, {2, 9}} << Points{{1, 4}, {2, 9}} << 4.0f << 9.0f;
    QTest::addRow("negative values") << Points{{1, -1}, {2, -7}, {3, -0.5f}} << Points{{2, -7}, {3, -0.5f}} << -7.0f
                                     << -0.5f;
}

void TestLinkBuffers::first_samples()
{
    QFETCH(Points, input);
    QFETCH(Points, upper);
    QFETCH(float, min);
    QFETCH(float, max);

    ControlData data;
    for (auto const& p : input)
        data.add_timedata_rt(p.second, p.first, data.position);

    QCOMPARE(points_of(data.position.levels[0]), input);
    for (int k = 1; k < ControlData::level_count; ++k)
        QCOMPARE(points_of(data.position.levels[k]), upper);
    QCOMPARE(data.position.min, min);
    QCOMPARE(data.position.max, max);
    QCOMPARE(data.position.staged_count.load(), 0);
}

void TestLinkBuffers::counts_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<Counts>("expected");

    QTest::addRow("1") << 1 << Counts{1, 2, 2, 2, 2, 2, 2, 2};
    QTest::addRow("29") << 29 << Counts{29, 2, 2, 2, 2, 2, 2, 2};
    QTest::addRow("30") << 30 << Counts{30, 4, 2, 2, 2, 2, 2, 2};
    QTest::addRow("49") << 49 << Counts{49, 4, 2, 2, 2, 2, 2, 2};
    QTest::addRow("50") << 50 << Counts{50, 6, 2, 2, 2, 2, 2, 2};
    QTest::addRow("100") << 100 << Counts{100, 10, 2, 2, 2, 2, 2, 2};
    QTest::addRow("1000") << 1000 << Counts{1000, 100, 10, 2, 2, 2, 2, 2};
    // Longer runs reach the retention limits: see retention_data.
    QTest::addRow("60000") << 60000 << Counts{60000, 6000, 600, 60, 6, 2, 2, 2};
}

void TestLinkBuffers::counts()
{
    QFETCH(int, samples);
    QFETCH(Counts, expected);

    ControlData data;
    QRandomGenerator rng(samples);
    for (int i = 0; i < samples; ++i)
        data.add_timedata_rt(float(rng.bounded(1000.0)), 1000LL * i, data.velocity);

    QCOMPARE(level_counts(data.velocity), expected);

    // Every level stays in time order and holds nothing but real samples.
    QVector<TimeData>& all = data.velocity.levels[0];
    for (int k = 0; k < ControlData::level_count; ++k) {
        QVector<TimeData> const& level = data.velocity.levels[k];
        for (int i = 1; i < level.size(); ++i)
            QVERIFY2(level[i - 1].time <= level[i].time, qPrintable(QString::number(k)));
        for (TimeData const& d : level) {
            int const j = data.get_index_by_time(d.time, all);
            QCOMPARE(all[j].time, d.time);
            QCOMPARE(all[j].value, d.value);
        }
    }
}

void TestLinkBuffers::levels_match_reduction_rules_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("distinct"); // number of distinct values, 0 = continuous
    QTest::addColumn<bool>("with_nan");

    QTest::addRow("continuous") << 30000 << 0 << false;
    QTest::addRow("many ties") << 30000 << 3 << false;
    QTest::addRow("constant") << 30000 << 1 << false;
    QTest::addRow("ties and nan") << 30000 << 4 << true;
    // long enough for levels 0 to 2 to move into larger blocks several times
    QTest::addRow("long run") << 600000 << 0 << false;
    // past the retention of levels 0 and 1
    QTest::addRow("past retention") << 1500000 << 0 << false;
}

void TestLinkBuffers::levels_match_reduction_rules()
{
    QFETCH(int, samples);
    QFETCH(int, distinct);
    QFETCH(bool, with_nan);

    ControlData data;
    ModelChart model;
    QRandomGenerator rng(42 + distinct);
    for (int i = 0; i < samples; ++i) {
        float v = distinct ? float(rng.bounded(distinct)) : float(rng.generateDouble() * 200 - 100);
        if (with_nan && rng.bounded(50) == 0)
            v = std::numeric_limits<float>::quiet_NaN();
        TimeData const s{i / 3, v, {}}; // repeated times too
        data.add_timedata_rt(s.value, s.time, data.current);
        model.add(s);
    }
    // The model keeps everything; the buffer keeps the newest entries of
    // each level, within the level's limit, and counts what it let go.
    for (int k = 0; k < ControlData::level_count; ++k) {
        QVector<TimeData> const& got = data.current.levels[k];
        std::vector<TimeData> const& all = model.levels[k];
        QVERIFY2(got.size() <= ControlData::level_limit(k), qPrintable(QStringLiteral("level %1").arg(k)));
        QCOMPARE(size_t(data.current.trimmed[k]) + size_t(got.size()), all.size());
        if (all.size() < size_t(ControlData::level_limit(k)))
            QCOMPARE(data.current.trimmed[k], 0LL);
        else
            QVERIFY(got.size() >= (k == 0 ? ControlData::level0_keep : ControlData::upper_level_keep));
        size_t const first = all.size() - size_t(got.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(same_sample(got[i], all[first + size_t(i)]),
                     qPrintable(QStringLiteral("level %1 entry %2").arg(k).arg(i)));
    }
}

// Retention, entry by entry of its table: what each level keeps after a run
// of a given length (limits 81,920 and 40,960; a quarter of the keep goes at
// once), how much it spans at 500 Hz, and that no level's block grows past
// its limit.
void TestLinkBuffers::retention_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<Counts>("kept");
    // 100,000: level 0 trimmed at 81,920 and 98,304 -> 100,000 - 2 x 16,384.
    QTest::addRow("100000") << 100000 << Counts{67232, 10000, 1000, 100, 10, 2, 2, 2};
    // 1,000,000: level 0 trimmed 57 times; level 1 (100,000 entries) 8 times
    // by 8,192.
    QTest::addRow("1000000") << 1000000 << Counts{66112, 34464, 10000, 1000, 100, 10, 2, 2};
}

void TestLinkBuffers::retention()
{
    QFETCH(int, samples);
    QFETCH(Counts, kept);
    auto data = std::make_unique<ControlData>();
    constexpr long long tick = 2000000; // 500 Hz
    for (int i = 0; i < samples; ++i)
        data->add_timedata_rt(float(i % 977), tick * i, data->position);
    Chart& c = data->position;
    QCOMPARE(level_counts(c), kept);
    QCOMPARE(c.trimmed[0] + c.levels[0].size(), (long long)samples);
    // The newest sample is always kept, the oldest of level 0 is the one a
    // full-resolution view still has.
    QCOMPARE(c.levels[0].constLast().time, tick * (samples - 1));
    QCOMPARE(c.levels[0].constFirst().time, tick * (samples - kept[0]));
    for (int k = 0; k < ControlData::level_count; ++k)
        QVERIFY2(c.levels[k].capacity() <= std::max(ControlData::level_limit(k), 4096),
                 qPrintable(QStringLiteral("level %1 capacity %2").arg(k).arg(c.levels[k].capacity())));
    // A reader counting from the first sample ever finds it again.
    int const i = data->get_index_by_time(tick * (samples - 10), c, 0);
    QCOMPARE(c.trimmed[0] + i, (long long)samples - 10);
}

void TestLinkBuffers::extremes_reach_every_level()
{
    // A chart drawn from any level must still show the extremes of the run.
    ControlData data;
    QRandomGenerator rng(7);
    for (int i = 0; i < 50000; ++i)
        data.add_timedata_rt(float(rng.generateDouble() * 10 - 5), i, data.torque);
    data.add_timedata_rt(-40.0f, 50000, data.torque); // a late spike
    for (int i = 50001; i < 50100; ++i)
        data.add_timedata_rt(0.0f, i, data.torque);

    QCOMPARE(data.torque.min, -40.0f);
    for (int k = 0; k < ControlData::level_count; ++k) {
        float lo = float_max;
        float hi = -float_max;
        for (TimeData const& d : data.torque.levels[k]) {
            lo = std::min(lo, d.value);
            hi = std::max(hi, d.value);
        }
        QCOMPARE(lo, data.torque.min);
        QCOMPARE(hi, data.torque.max);
    }
}

void TestLinkBuffers::nan_enters_level0_only_as_sample()
{
    ControlData data;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    data.add_timedata_rt(nan, 1, data.vbus);
    QCOMPARE(data.vbus.levels[0].size(), 1);
    QVERIFY(std::isnan(data.vbus.levels[0][0].value));
    QCOMPARE(data.vbus.min, float_max);
    QCOMPARE(data.vbus.max, -float_max);

    data.add_timedata_rt(2.0f, 2, data.vbus);
    data.add_timedata_rt(nan, 3, data.vbus);
    data.add_timedata_rt(7.0f, 4, data.vbus);
    QCOMPARE(data.vbus.levels[0].size(), 4);
    QCOMPARE(data.vbus.min, 2.0f);
    QCOMPARE(data.vbus.max, 7.0f);
}

void TestLinkBuffers::append_while_reader_holds_lock()
{
    ControlData data;
    data.vbus.lock.lockForRead();
    data.add_timedata_rt(1.0f, 10, data.vbus);
    QCOMPARE(data.vbus.staged_count.load(), 1);
    QVERIFY(data.vbus.levels[0].isEmpty());
    QCOMPARE(data.vbus.min, float_max);
    data.vbus.lock.unlock();

    data.add_timedata_rt(2.0f, 20, data.vbus);
    QCOMPARE(data.vbus.staged_count.load(), 0);
    QCOMPARE(points_of(data.vbus.levels[0]), (Points{{10, 1}, {20, 2}}));
    QCOMPARE(points_of(data.vbus.levels[1]), (Points{{10, 1}, {20, 2}}));
    QCOMPARE(data.vbus.min, 1.0f);
    QCOMPARE(data.vbus.max, 2.0f);

    // A writer (the clear) holding the lock stages the sample the same way.
    data.error_code.lock.lockForWrite();
    data.add_timedata_rt(QVector<QString>{"e1"}, 30, data.error_code);
    QCOMPARE(data.error_code.staged_count.load(), 1);
    data.error_code.lock.unlock();
    data.add_timedata_rt(QVector<QString>{"e2"}, 40, data.error_code);
    QCOMPARE(data.error_code.levels[0].size(), 2);
    QCOMPARE(data.error_code.levels[0][0].texts, QVector<QString>{"e1"});
    QCOMPARE(data.error_code.levels[0][1].texts, QVector<QString>{"e2"});

    // A reader that must see every sample added so far moves the waiting
    // ones in itself, the producer adding no more: in order, each kind the
    // way its append would have.
    data.torque.lock.lockForRead();
    data.add_timedata_rt(5.0f, 50, data.torque);
    data.add_timedata_rt(6.0f, 60, data.torque);
    data.error_code.lock.lockForRead();
    data.add_timedata_rt(QVector<QString>{"e3"}, 50, data.error_code);
    data.error_code.lock.unlock();
    data.torque.lock.unlock();
    QCOMPARE(data.torque.staged_count.load(), 2);
    data.move_staged(data.torque);
    data.move_staged(data.error_code);
    QCOMPARE(points_of(data.torque.levels[0]), (Points{{50, 5}, {60, 6}}));
    QCOMPARE(points_of(data.torque.levels[1]), (Points{{50, 5}, {60, 6}}));
    QCOMPARE(data.torque.max, 6.0f);
    QCOMPARE(data.torque.staged_count.load(), 0);
    QCOMPARE(data.error_code.levels[0].size(), 3);
    QCOMPARE(data.error_code.levels[0][2].texts, QVector<QString>{"e3"});
    QVERIFY(data.error_code.levels[1].isEmpty());
}

void TestLinkBuffers::error_samples()
{
    ControlData data;
    QVector<QString> const texts{QStringLiteral("过流"), QStringLiteral("over voltage")};
    data.add_timedata_rt(texts, 123, data.error_code);
    data.add_timedata_rt(QVector<QString>{}, 456, data.error_code);

    QCOMPARE(data.error_code.levels[0].size(), 2);
    QCOMPARE(data.error_code.levels[0][0].time, 123LL);
    QCOMPARE(data.error_code.levels[0][0].value, 0.0f);
    QCOMPARE(data.error_code.levels[0][0].texts, texts);
    QVERIFY(data.error_code.levels[0][1].texts.isEmpty());
    for (int k = 1; k < ControlData::level_count; ++k)
        QVERIFY(data.error_code.levels[k].isEmpty());
    QCOMPARE(data.error_code.min, float_max);
    QCOMPARE(data.error_code.max, -float_max);
}

void TestLinkBuffers::index_by_time_data()
{
    QTest::addColumn<QVector<long long>>("times");
    QTest::addColumn<long long>("time");
    QTest::addColumn<int>("index");

    QVector<long long> const t3{10, 20, 30};
    QTest::addRow("exact middle") << t3 << 20LL << 1;
    QTest::addRow("exact first") << t3 << 10LL << 0;
    QTest::addRow("exact last") << t3 << 30LL << 2;
    QTest::addRow("between gives the later") << t3 << 15LL << 1;
    QTest::addRow("before the first") << t3 << 5LL << 0;
    QTest::addRow("after the last") << t3 << 35LL << 2;
    QTest::addRow("empty") << QVector<long long>{} << 5LL << -1;
    QTest::addRow("single, before") << QVector<long long>{7} << -100LL << 0;
    QTest::addRow("single, after") << QVector<long long>{7} << 100LL << 0;
    QTest::addRow("duplicates: first met by halving") << QVector<long long>{10, 20, 20, 20, 30} << 20LL << 2;
    QTest::addRow("duplicates: first met is not the first") << QVector<long long>{20, 20, 20, 20, 30} << 20LL << 2;
    QTest::addRow("extreme times") << QVector<long long>{std::numeric_limits<long long>::min(), 0,
                                                         std::numeric_limits<long long>::max()}
                                   << 1LL << 2;
}

void TestLinkBuffers::index_by_time()
{
    QFETCH(QVector<long long>, times);
    QFETCH(long long, time);
    QFETCH(int, index);

    ControlData data;
    QVector<TimeData> v = samples_at(times);
    QCOMPARE(data.get_index_by_time(time, v), index);
}

void TestLinkBuffers::index_by_time_on_chart_level()
{
    ControlData data;
    QCOMPARE(data.get_index_by_time(5, data.position, 0), -1);
    QCOMPARE(data.get_index_by_time(5, data.position, 7), -1);

    for (long long t : {10, 20, 30})
        data.add_timedata_rt(float(t), t, data.position);
    QCOMPARE(data.get_index_by_time(15, data.position, 0), 1);
    QCOMPARE(data.get_index_by_time(35, data.position, 0), 2);
    // levels 1 to 7 hold the pair {(10,10),(30,30)}
    QCOMPARE(data.get_index_by_time(20, data.position, 3), 1);
    QCOMPARE(data.get_index_by_time(5, data.position, 7), 0);

    // A level outside 0..7 is no level: no data rather than a stray read.
    QCOMPARE(data.get_index_by_time(15, data.position, -1), -1);
    QCOMPARE(data.get_index_by_time(15, data.position, 8), -1);
}

void TestLinkBuffers::index_by_time_lately_data()
{
    QTest::addColumn<QVector<long long>>("times");
    QTest::addColumn<long long>("time");
    QTest::addColumn<int>("index");

    QVector<long long> const t3{10, 20, 30};
    QTest::addRow("nearer the earlier") << t3 << 14LL << 0;
    QTest::addRow("halfway gives the later") << t3 << 15LL << 1;
    QTest::addRow("nearer the later") << t3 << 16LL << 1;
    QTest::addRow("exact") << t3 << 20LL << 1;
    QTest::addRow("before the first") << t3 << 5LL << 0;
    QTest::addRow("after the last") << t3 << 35LL << 2;
    QTest::addRow("empty") << QVector<long long>{} << 5LL << -1;
    QTest::addRow("single") << QVector<long long>{7} << 8LL << 0;
    QTest::addRow("distances beyond 63 bits")
        << QVector<long long>{std::numeric_limits<long long>::min() + 1, std::numeric_limits<long long>::max() - 1}
        << 0LL << 1;
    QTest::addRow("distances beyond 63 bits, nearer the earlier")
        << QVector<long long>{std::numeric_limits<long long>::min() + 1, std::numeric_limits<long long>::max()} << -2LL
        << 0;
}

void TestLinkBuffers::index_by_time_lately()
{
    QFETCH(QVector<long long>, times);
    QFETCH(long long, time);
    QFETCH(int, index);

    ControlData data;
    QVector<TimeData> v = samples_at(times);
    QCOMPARE(data.get_index_by_time_lately(time, v), index);
}

// A window of a buffer filled through its writer at 1 kHz, with the level
// the reader draws it from. The buffers of 100,000 samples hold 67,232 at
// level 0 (it let the first 32,768 go) and 10,000, 1,000, 100 and 10 at
// levels 1 to 4; those of 5,000 keep everything (500 and 50 at levels 1
// and 2). Each row's window holds, in the levels next to the expected one,
// counts on the other side of `wanted`, so that a level one too fine or one
// too coarse fails the row.
void TestLinkBuffers::window_level_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<qint64>("from_ms"); // window start after the first sample; negative: from the start of time
    QTest::addColumn<qint64>("to_ms");   // window end; negative: up to the newest sample
    QTest::addColumn<double>("wanted");
    QTest::addColumn<int>("level"); // -1: nothing to draw
    QTest::addColumn<int>("count"); // entries from the window's first to its last; -1: not fixed by the row

    // Coarsest level with more than wanted; the ones above have 99 and 9.
    QTest::addRow("whole history, 500 wanted: level 2 (999)") << 100000 << -1LL << -1LL << 500.0 << 2 << 999;
    QTest::addRow("whole history, 5000 wanted: level 1 (9999)") << 100000 << -1LL << -1LL << 5000.0 << 1 << 9999;
    // More than wanted, not as many: level 2's 999 entries are not enough.
    QTest::addRow("whole history, 999 wanted: level 1, level 2 has just as many")
        << 100000 << -1LL << -1LL << 999.0 << 1 << 9999;
    // Level 1 has fewer than wanted, but level 0 no longer reaches back.
    QTest::addRow("whole history, 20000 wanted: level 1, level 0 is trimmed")
        << 100000 << -1LL << -1LL << 20000.0 << 1 << 9999;
    // The newest half: about 50 entries of level 3, 500 of level 2, 5 of level 4.
    QTest::addRow("newest half, 40 wanted: level 3") << 100000 << 50000LL << -1LL << 40.0 << 3 << -1;
    QTest::addRow("newest half, 400 wanted: level 2") << 100000 << 50000LL << -1LL << 400.0 << 2 << -1;
    QTest::addRow("newest half, 600 wanted: level 1") << 100000 << 50000LL << -1LL << 600.0 << 1 << -1;
    // Ten seconds older than level 0 keeps: about 1000 entries of level 1, 100 of level 2.
    QTest::addRow("old window, 200 wanted: level 1") << 100000 << 10000LL << 20000LL << 200.0 << 1 << -1;
    QTest::addRow("old window, 5000 wanted: level 1, level 0 does not reach back")
        << 100000 << 10000LL << 20000LL << 5000.0 << 1 << -1;
    // Within what level 0 keeps: it reaches back, so it serves when level 1 has too few.
    QTest::addRow("one second, 500 wanted: level 0") << 100000 << 90000LL << 91000LL << 500.0 << 0 << 1000;
    QTest::addRow("100 ms, 50 wanted: level 0") << 100000 << 90000LL << 90100LL << 50.0 << 0 << 100;
    QTest::addRow("100 ms, 5 wanted: level 1") << 100000 << 90000LL << 90100LL << 5.0 << 1 << -1;
    QTest::addRow("newest 100 ms, 50 wanted: level 0") << 100000 << 99900LL << -1LL << 50.0 << 0 << 99;
    // A buffer that keeps everything: level 0 reaches back to any window.
    QTest::addRow("untrimmed whole history, 1000 wanted: level 0") << 5000 << -1LL << -1LL << 1000.0 << 0 << 4999;
    QTest::addRow("untrimmed whole history, 100 wanted: level 1") << 5000 << -1LL << -1LL << 100.0 << 1 << 499;
    QTest::addRow("untrimmed whole history, 10 wanted: level 2") << 5000 << -1LL << -1LL << 10.0 << 2 << 49;
    // Nothing to draw: the window begins at the newest sample or later.
    QTest::addRow("from the newest sample: nothing") << 100000 << 99999LL << -1LL << 50.0 << -1 << -1;
    QTest::addRow("after the newest sample: nothing") << 100000 << 150000LL << 160000LL << 50.0 << -1 << -1;
    QTest::addRow("a single sample: nothing") << 1 << -1LL << -1LL << 1.0 << -1 << -1;
}

void TestLinkBuffers::window_level()
{
    QFETCH(int, samples);
    QFETCH(qint64, from_ms);
    QFETCH(qint64, to_ms);
    QFETCH(double, wanted);
    QFETCH(int, level);
    QFETCH(int, count);

    auto data = std::make_unique<ControlData>();
    qint64 const origin = 1000000000LL;
    for (int i = 0; i < samples; ++i)
        data->add_timedata_rt(float(i % 977), origin + qint64(i) * 1000000, data->position);
    Chart& chart = data->position;
    // The retention the rows are laid out for.
    if (samples == 100000)
        QCOMPARE(level_counts(chart), (Counts{67232, 10000, 1000, 100, 10, 2, 2, 2}));

    SampleReader::window_t window;
    if (from_ms >= 0)
        window.from = origin + from_ms * 1000000;
    if (to_ms >= 0)
        window.to = origin + to_ms * 1000000;

    SampleReader reader(chart, SampleReader::Wait::never);
    QVERIFY(bool(reader));
    SampleReader::pick_t const pick = reader.pick(window, wanted);
    QCOMPARE(pick.level, level);
    if (level < 0)
        return;

    // The window's ends in that level, found by walking it: the first entry
    // at or after each end, else the newest.
    QVector<TimeData> const& entries = chart.levels[level];
    auto walk = [&entries](qint64 time) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).time >= time)
                return i;
        }
        return entries.size() - 1;
    };
    int const first = walk(window.from);
    int const last = to_ms < 0 ? entries.size() - 1 : walk(window.to);
    QCOMPARE(pick.first, first);
    QCOMPARE(pick.last, last);
    if (count >= 0)
        QCOMPARE(pick.last - pick.first, count);
    // The samples handed over are the level's own, in place.
    SampleReader::Span const span = reader.level(level);
    QCOMPARE(span.size(), entries.size());
    QCOMPARE(span.data(), entries.constData());
    if (level == 0 && from_ms >= 0)
        QCOMPARE(span.at(pick.first).time, window.from);

    // Where the ends were found before only speeds the search: fresh, kept
    // and stray hints give the same window.
    SampleReader::hints_t hints;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            hints.start.fill(123456);
            hints.end.fill(-7);
        }
        SampleReader::pick_t const again = reader.pick(window, wanted, &hints);
        QCOMPARE(again.level, pick.level);
        QCOMPARE(again.first, pick.first);
        QCOMPARE(again.last, pick.last);
    }
}

void TestLinkBuffers::reader_level0_lookups()
{
    auto data = std::make_unique<ControlData>();
    Chart& chart = data->velocity;
    {
        SampleReader const reader(chart, SampleReader::Wait::until_free);
        QVERIFY(!reader.newest_time());
        QVERIFY(!reader.oldest_kept_time());
        QCOMPARE(reader.first_at_or_after(5), 0);
        QCOMPARE(reader.index_by_time(5), -1);
        QVERIFY(reader.nearest(5) == nullptr);
        QCOMPARE(reader.min(), ControlData::min_sentinel);
        QCOMPARE(reader.max(), ControlData::max_sentinel);
    }
    for (long long t : {10, 20, 20, 30})
        data->add_timedata_rt(float(t) / 10.0f, t, chart);
    {
        SampleReader const reader(chart, SampleReader::Wait::until_free);
        QCOMPARE(reader.newest_time(), std::optional<qint64>(30));
        // Everything received is still kept: no time lacks its sample.
        QVERIFY(!reader.oldest_kept_time());
        QCOMPARE(reader.first_at_or_after(20), 1);
        QCOMPARE(reader.first_at_or_after(21), 3);
        QCOMPARE(reader.first_at_or_after(31), 4);
        QCOMPARE(reader.index_by_time(20), data->get_index_by_time(20, chart, 0));
        QCOMPARE(reader.index_by_time(99), 3);
        QCOMPARE(reader.nearest(24)->time, 20LL);
        QCOMPARE(reader.nearest(25)->time, 30LL);
        QCOMPARE(reader.min(), 1.0f);
        QCOMPARE(reader.max(), 3.0f);
    }
    // Past level 0's retention the oldest kept sample is the first time
    // that still has one.
    data->clear_timedata(chart);
    int const samples = ControlData::level_limit(0);
    for (int i = 0; i < samples; ++i)
        data->add_timedata_rt(1.0f, 1000LL * i, chart);
    SampleReader const reader(chart, SampleReader::Wait::never);
    QVERIFY(chart.trimmed[0] > 0);
    QCOMPARE(reader.oldest_kept_time(), std::optional<qint64>(1000LL * chart.trimmed[0]));
    QCOMPARE(reader.oldest_kept_time(), std::optional<qint64>(chart.levels[0].constFirst().time));
    QCOMPARE(reader.newest_time(), std::optional<qint64>(1000LL * (samples - 1)));
}

// A reader that does not wait gets nothing while a writer holds the buffer;
// one that waits gets the buffer once the writer lets it go.
void TestLinkBuffers::reader_waits_or_not()
{
    auto data = std::make_unique<ControlData>();
    Chart& chart = data->current;
    data->add_timedata_rt(1.0f, 1, chart);
    std::promise<void> holding;
    std::promise<void> release;
    std::atomic<bool> released{false};
    std::thread writer([&] {
        QWriteLocker locker(&chart.lock);
        holding.set_value();
        release.get_future().wait();
        released.store(true);
    });
    holding.get_future().wait();
    {
        SampleReader const reader(chart, SampleReader::Wait::never);
        QVERIFY(!reader);
    }
    auto waited = std::async(std::launch::async, [&] {
        SampleReader const reader(chart, SampleReader::Wait::until_free);
        return bool(reader) && released.load() && reader.newest_time() == std::optional<qint64>(1);
    });
    // Still waiting while the writer holds on.
    QCOMPARE(waited.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    QVERIFY(waited.get());
    writer.join();
    // Let go at its end (or at unlock): a writer gets the buffer again.
    {
        SampleReader reader(chart, SampleReader::Wait::never);
        QVERIFY(bool(reader));
        QVERIFY(!chart.lock.tryLockForWrite());
        reader.unlock();
        QVERIFY(!reader);
        QVERIFY(chart.lock.tryLockForWrite());
        chart.lock.unlock();
    }
}

void TestLinkBuffers::newest_sample()
{
    ControlData data;
    bool ok = true;
    TimeData d = data.get_timedata_back_try(data.current, ok);
    QVERIFY(!ok);
    QCOMPARE(d.time, 0LL);
    QCOMPARE(d.value, 0.0f);
    QVERIFY(d.texts.isEmpty());
    ok = true;
    data.get_timedata_back(data.current, ok);
    QVERIFY(!ok);

    data.add_timedata_rt(1.5f, 100, data.current);
    data.add_timedata_rt(2.5f, 200, data.current);
    d = data.get_timedata_back_try(data.current, ok);
    QVERIFY(ok);
    QCOMPARE(d.time, 200LL);
    QCOMPARE(d.value, 2.5f);

    // A writer holding the lock makes the try fail with the empty sample.
    data.current.lock.lockForWrite();
    d = data.get_timedata_back_try(data.current, ok);
    QVERIFY(!ok);
    QCOMPARE(d.time, 0LL);
    QCOMPARE(d.value, 0.0f);
    data.current.lock.unlock();

    // A reader elsewhere does not stop either form.
    data.current.lock.lockForRead();
    d = data.get_timedata_back_try(data.current, ok);
    QVERIFY(ok);
    data.current.lock.unlock();

    data.add_timedata_rt(QVector<QString>{"a", "b"}, 300, data.error_code);
    d = data.get_timedata_back(data.error_code, ok);
    QVERIFY(ok);
    QCOMPARE(d.time, 300LL);
    QCOMPARE(d.texts, (QVector<QString>{"a", "b"}));
}

void TestLinkBuffers::clear_keeps_extremes_and_staging()
{
    ControlData data;
    Chart& chart = data.gen_wave_set.chart;
    for (int i = 0; i < 500; ++i)
        data.add_timedata_rt(float(i % 17) - 8.0f, i, chart);

    chart.lock.lockForRead();
    data.add_timedata_rt(100.0f, 500, chart); // staged
    chart.lock.unlock();

    data.clear_timedata(chart);
    QCOMPARE(level_counts(chart), Counts(8, 0));
    QCOMPARE(chart.min, -8.0f);
    QCOMPARE(chart.max, 8.0f);
    QCOMPARE(chart.staged_count.load(), 1);
    bool ok = true;
    data.get_timedata_back_try(chart, ok);
    QVERIFY(!ok);

    // The next append moves the staged sample first, and the levels start afresh.
    data.add_timedata_rt(1.0f, 501, chart);
    QCOMPARE(points_of(chart.levels[0]), (Points{{500, 100}, {501, 1}}));
    for (int k = 1; k < ControlData::level_count; ++k)
        QCOMPARE(points_of(chart.levels[k]), (Points{{500, 100}, {501, 1}}));
    QCOMPARE(chart.max, 100.0f);
    QCOMPARE(chart.min, -8.0f);

    data.clear_timedata(chart);
    data.add_timedata_rt(3.0f, 600, chart);
    for (int k = 1; k < ControlData::level_count; ++k)
        QCOMPARE(points_of(chart.levels[k]), (Points{{600, 3}, {600, 3}}));

    // Clearing an empty chart is harmless.
    data.clear_timedata(data.vbus);
    QCOMPARE(level_counts(data.vbus), Counts(8, 0));
}

void TestLinkBuffers::writer_races_readers()
{
    // One producer at full speed; readers that take the lock with a try, with
    // a wait, and that hold it for a while. Nothing may be lost or reordered,
    // and the producer must have met a busy lock along the way.
    constexpr int samples = 300000;
    ControlData data;
    Chart& chart = data.position;
    std::atomic<bool> stop{false};
    std::atomic<int> reader_errors{0};
    std::atomic<long long> reads{0};
    std::atomic<long long> produced{0};

    auto check_under_lock = [&](long long& last_seen) {
        QVector<TimeData> const& l0 = chart.levels[0];
        int const n = l0.size();
        if (n == 0)
            return;
        // times are the sample numbers, so level 0 must be exactly the
        // newest n of them, after those it no longer keeps
        long long const off = chart.trimmed[0];
        if (l0[n - 1].time != off + n - 1 || l0[n / 2].time != off + n / 2 || l0[0].time != off)
            reader_errors.fetch_add(1);
        if (l0[n - 1].time < last_seen)
            reader_errors.fetch_add(1);
        last_seen = l0[n - 1].time;
        if (chart.min != 0.0f || chart.max > float(produced.load()))
            reader_errors.fetch_add(1);
        int const j = data.get_index_by_time(off + n / 3, chart, 0);
        if (j != n / 3)
            reader_errors.fetch_add(1);
        reads.fetch_add(1, std::memory_order_relaxed);
    };

    std::vector<std::thread> readers;
    readers.emplace_back([&] { // live view: try, skip when busy
        long long last = -1;
        while (!stop.load()) {
            if (chart.lock.tryLockForRead()) {
                check_under_lock(last);
                chart.lock.unlock();
            }
        }
    });
    readers.emplace_back([&] { // blocking reader holding the lock for a while
        long long last = -1;
        while (!stop.load()) {
            chart.lock.lockForRead();
            check_under_lock(last);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            chart.lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    readers.emplace_back([&] { // newest-value labels
        long long last = -1;
        while (!stop.load()) {
            bool ok = false;
            TimeData const d = data.get_timedata_back(chart, ok);
            if (ok && d.time < last)
                reader_errors.fetch_add(1);
            if (ok)
                last = d.time;
            data.get_timedata_back_try(chart, ok);
        }
    });

    // At least `samples`, and on (for up to 20 s) until the readers have
    // run alongside the producer and one of them has held the lock against
    // it: a busy machine may give the readers their first turn only after
    // the producer's first 300,000.
    int staged_appends = 0;
    long long appended = 0;
    QElapsedTimer producing;
    producing.start();
    while (appended < samples || ((reads.load() == 0 || staged_appends == 0) && producing.elapsed() < 20000)) {
        data.add_timedata_rt(float(appended), appended, chart);
        produced.store(appended + 1);
        if (chart.staged_count.load() > 0)
            ++staged_appends;
        ++appended;
    }
    stop.store(true);
    for (std::thread& t : readers)
        t.join();

    // With no reader left, one more append moves whatever is still staged.
    data.add_timedata_rt(float(appended), appended, chart);
    QCOMPARE(chart.staged_count.load(), 0);

    QCOMPARE(reader_errors.load(), 0);
    if (reads.load() == 0)
        QSKIP("the readers got no turn in 20 s of appends on this machine: nothing judged");
    QVERIFY2(staged_appends > 0, "the readers never held the lock against the producer");

    QVector<TimeData> const& l0 = chart.levels[0];
    long long const off = chart.trimmed[0];
    QCOMPARE(off + l0.size(), appended + 1);
    for (int i = 0; i < l0.size(); ++i) {
        if (l0[i].time != off + i || l0[i].value != float(off + i))
            QFAIL(qPrintable(QStringLiteral("sample %1 out of place").arg(i)));
    }
    QCOMPARE(chart.min, 0.0f);
    QCOMPARE(chart.max, float(appended));
    // Each level paces itself on everything the level below received.
    Counts const counts = level_counts(chart);
    for (int k = 1; k < ControlData::level_count; ++k) {
        long long const below = chart.trimmed[k - 1] + counts[k - 1];
        long long const expect = std::max(2LL, ((below / 10) + 1) / 2 * 2);
        QCOMPARE(chart.trimmed[k] + counts[k], expect);
    }
}

void TestLinkBuffers::append_never_waits_for_a_queued_clear()
{
    // A reader holds the lock and the waveform thread waits behind it to
    // clear: the lock is contended, and still the producer must not wait.
    ControlData data;
    Chart& chart = data.gen_wave_set.chart;
    data.add_timedata_rt(1.0f, 1, chart);

    std::promise<void> release_reader;
    std::promise<void> reader_holds;
    std::thread reader([&] {
        chart.lock.lockForRead();
        reader_holds.set_value();
        release_reader.get_future().wait();
        chart.lock.unlock();
    });
    reader_holds.get_future().wait();
    std::thread clearer([&] { data.clear_timedata(chart); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it queue up

    auto appended = std::async(std::launch::async, [&] {
        for (int i = 2; i < 100; ++i)
            data.add_timedata_rt(float(i), i, chart);
    });
    bool const returned = appended.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release_reader.set_value();
    appended.wait();
    reader.join();
    clearer.join();
    QVERIFY2(returned, "the producer waited for the lock");

    // The clear ran after the reader; the staged samples come in with the next append.
    data.add_timedata_rt(100.0f, 100, chart);
    QVector<TimeData> const& l0 = chart.levels[0];
    QCOMPARE(l0.constFirst().time, 2LL);
    QCOMPARE(l0.size(), 99);
    QCOMPARE(l0.constLast().time, 100LL);
}

// The fast channel queues what it sent; the actuator thread charts it in the
// play slot of the mode it was sent for, in order, at the send times.
void TestLinkBuffers::sent_values_reach_their_slot_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("slot"); // index into the play slots below

    QTest::addRow("mode 1 position") << 1 << 0;
    QTest::addRow("mode 2 velocity") << 2 << 1;
    QTest::addRow("mode 3 current") << 3 << 2;
    QTest::addRow("mode 4 PD") << 4 << 3;
}

void TestLinkBuffers::sent_values_reach_their_slot()
{
    QFETCH(int, mode);
    QFETCH(int, slot);

    auto data = std::make_unique<ControlData>();
    ControlData::set_data_t* const play_slots[] = {&data->position_set, &data->velocity_set, &data->current_set,
                                                   &data->pd_set, &data->torque_set};
    // Until the actuator thread has prepared the ring, nothing is queued.
    QVERIFY(!data->queue_sent_value(mode, 9.0f, 50));
    data->prepare_sent_ring();
    QVERIFY(data->queue_sent_value(mode, 1.5f, 100));
    QVERIFY(data->queue_sent_value(mode, -2.5f, 300));
    for (auto* s : play_slots)
        QCOMPARE(level_counts(s->chart), Counts(8, 0)); // nothing charted before the step
    data->chart_sent_values();
    for (int i = 0; i < 5; ++i) {
        QVector<TimeData> const& level0 = play_slots[i]->chart.levels[0];
        if (i != slot) {
            QVERIFY2(level0.isEmpty(), qPrintable(QString::number(i)));
            continue;
        }
        QCOMPARE(level0.size(), 2);
        QCOMPARE(level0.at(0).time, 100LL);
        QCOMPARE(level0.at(0).value, 1.5f);
        QCOMPARE(level0.at(1).time, 300LL);
        QCOMPARE(level0.at(1).value, -2.5f);
    }
    // Taken once: a second step charts nothing again.
    data->chart_sent_values();
    QCOMPARE(play_slots[slot]->chart.levels[0].size(), 2);
}

void TestLinkBuffers::sent_values_full_ring()
{
    auto data = std::make_unique<ControlData>();
    int const size = int(ControlData::sent_ring_size);
    data->prepare_sent_ring();
    for (int i = 0; i < size; ++i)
        QVERIFY(data->queue_sent_value(3, float(i), i));
    // Full: the value is not queued (and not written over an older one).
    QVERIFY(!data->queue_sent_value(3, -1.0f, size));
    data->chart_sent_values();
    QVector<TimeData> const& level0 = data->current_set.chart.levels[0];
    QCOMPARE(level0.size(), size);
    for (int i = 0; i < size; ++i) {
        QCOMPARE(level0.at(i).time, qint64(i));
        QCOMPARE(level0.at(i).value, float(i));
    }
    // Emptied, it takes values again, past the wrap of its indices.
    for (int i = 0; i < 10; ++i)
        QVERIFY(data->queue_sent_value(3, 7.0f, size + 1 + i));
    data->chart_sent_values();
    QCOMPARE(level0.size(), size + 10);
    QCOMPARE(level0.last().time, qint64(size + 10));
}

QTEST_GUILESS_MAIN(TestLinkBuffers)
#include "tst_link_buffers.moc"
