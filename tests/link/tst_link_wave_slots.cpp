// The waveform side's way into an actuator's buffers: which play slot a load
// fills and which feed-forwards it sets, where a played wave starts, the
// order of a play against later requests (tickets), the preview drawn slice
// by slice and abandoned when its wave is replaced, and a replacement that
// gives way to a registry writer instead of queueing behind it.
#include "channel_free_threads.h"
#include "link/actuator_motion.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/wave_slots.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QReadLocker>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using TimeData = WaveSlots::TimeData;
using Cd = ActuatorControlData;

// Each test puts its one actuator at this address. Replacing, loading and playing find it by this
// string, and tickets are taken by the string alone, without a registry, so tests only compare
// tickets with one another and never expect a fixed number.
QString const ip = QStringLiteral("127.0.61.10");

// One actuator in a registry, its thread running with no channel behind it.
struct Stand
{
    // Declared before the registry, which keeps a pointer to it, so that it is destroyed after the
    // registry.
    QElapsedTimer clock;
    DevListManager registry;
    // Points into the registry's own actuator thread and owns nothing. It stays null when the
    // entry or its thread is missing, which is why each test checks it first, and it must be set
    // to null once the registry has been cleared.
    Cd* cd = nullptr;

    Stand()
    {
        clock.start();
        registry.clock = &clock;
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("Actuator"), QStringLiteral("1"),
                              QStringLiteral("0.3.0.6"), QStringLiteral("aa"), 2);
        // Comes before the lookup below, because cd is taken from the entry's thread and stays
        // null without one.
        start_threads_without_channels(registry);
        DevItemManager* const entry = registry.get_dev_manager(QHostAddress(ip));
        if (entry != nullptr && entry->thread != nullptr)
            cd = &entry->thread->control_data;
    }
    ~Stand()
    {
        // Nothing streams, so letting go of the actuator sends nothing.
        if (cd != nullptr)
            cd->output_mode.store(0);
        registry.clear_dev_item();
    }
};

// `count` samples 100 µs apart, valued from `first` up.
QVector<TimeData> ramp(int count, float first)
{
    // ramp(3, 40.0f) gives 40, 41, 42 at 0, 100000 and 200000 ns. Where a test passes a non-zero
    // period for the wave, it is count times 100000 ns in most cases, so the last sample also
    // lasts one full step before the wave repeats. Small whole numbers are exact as floats, so the
    // results can be compared for equality.
    QVector<TimeData> samples(count);
    for (int i = 0; i < count; ++i) {
        samples[i].time = 100000LL * i;
        samples[i].value = first + static_cast<float>(i);
    }
    return samples;
}

// Takes no lock itself: the caller either holds the lock of the samples or passes a copy of its
// own.
QVector<float> values_of(QVector<TimeData> const& samples)
{
    QVector<float> values;
    for (TimeData const& d : samples)
        values.append(d.value);
    return values;
}

// The values are copied out under the slot's lock, so a comparison that fails and returns from the
// test does not do so with the lock held.
QVector<float> slot_values(Cd::set_data_t& slot)
{
    QReadLocker lock(&slot.lock);
    return values_of(slot.samples);
}

// The preview has its own lock, apart from the one that guards the generated samples. Level 0
// holds one point for each sample drawn, so its size tells how far the drawing has come.
QVector<TimeData> preview_of(Cd& cd)
{
    QReadLocker lock(&cd.gen_wave_set.chart.lock);
    return cd.gen_wave_set.chart.levels[0];
}

// The play slots in the order of WaveSlots::Slot.
Cd::set_data_t* slots_of(Cd& cd, int index)
{
    // The order has to match the index column of load_fills_one_slot_data, and the index has to
    // lie between 0 and slot_count - 1.
    Cd::set_data_t* const all[] = {&cd.position_set, &cd.velocity_set, &cd.current_set, &cd.pd_set, &cd.torque_set};
    return all[index];
}
constexpr int slot_count = 5;

} // namespace

// Lets the enum travel through a test table, whose cells are stored as QVariant. The macro
// specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(WaveSlots::Slot)

class TestLinkWaveSlots : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared here. One that ends in _data is not a test
    // but supplies the rows for the slot of the same name.
    void load_fills_one_slot_data();
    void load_fills_one_slot();
    void played_wave_starts_data();
    void played_wave_starts();
    void later_request_wins_over_a_play();
    void constant_is_played_beside_the_generated_wave();
    void preview_drawn_in_slices();
    void preview_of_a_replaced_wave_abandoned();
    void unknown_actuator_changes_nothing();
    void replacement_gives_way_to_a_registry_writer();
};

void TestLinkWaveSlots::load_fills_one_slot_data()
{
    QTest::addColumn<WaveSlots::Slot>("slot");
    QTest::addColumn<int>("index"); // into slots_of
    QTest::addColumn<bool>("sets_torque_ff");
    QTest::addColumn<bool>("sets_velocity_ff");

    // Between them the rows cover all four combinations of the two flags, so a load that set a
    // feed-forward regardless of its flag would fail in at least one row.
    QTest::addRow("position, both feed-forwards") << WaveSlots::Slot::position << 0 << true << true;
    QTest::addRow("velocity, torque feed-forward") << WaveSlots::Slot::velocity << 1 << true << false;
    QTest::addRow("current, none") << WaveSlots::Slot::current << 2 << false << false;
    QTest::addRow("PD, velocity feed-forward") << WaveSlots::Slot::pd << 3 << false << true;
    QTest::addRow("torque, both") << WaveSlots::Slot::torque << 4 << true << true;
}

void TestLinkWaveSlots::load_fills_one_slot()
{
    QFETCH(WaveSlots::Slot, slot);
    QFETCH(int, index);
    QFETCH(bool, sets_torque_ff);
    QFETCH(bool, sets_velocity_ff);
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    // 7 and 8 differ from the 0.5 and 0.25 the load carries, so afterwards each feed-forward tells
    // whether it was written or left alone, in the filled slot as well as in the other four.
    for (int i = 0; i < slot_count; ++i) {
        slots_of(*stand.cd, i)->torque_ff = 7.0f;
        slots_of(*stand.cd, i)->velocity_ff = 8.0f;
    }
    WaveSlots::preview_t preview;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, true, 2000000000LL, 300000LL, ramp(3, 1.0f), preview));

    WaveSlots::load_t load;
    load.slot = slot;
    load.sets_torque_ff = sets_torque_ff;
    load.sets_velocity_ff = sets_velocity_ff;
    load.torque_ff = 0.5f;
    load.velocity_ff = 0.25f;
    // The last two arguments are the output mode and the ticket: mode 0 loads without playing, and
    // ticket 0 means the load is not weighed against other requests.
    QVERIFY(WaveSlots::load_generated(stand.registry, stand.clock, ip, load, 0, 0));

    for (int i = 0; i < slot_count; ++i) {
        Cd::set_data_t& s = *slots_of(*stand.cd, i);
        if (i != index) {
            QVERIFY2(slot_values(s).isEmpty(), qPrintable(QStringLiteral("slot %1 filled").arg(i)));
            QCOMPARE(s.torque_ff, 7.0f);
            QCOMPARE(s.velocity_ff, 8.0f);
            continue;
        }
        QCOMPARE(slot_values(s), (QVector<float>{1.0f, 2.0f, 3.0f}));
        QCOMPARE(s.is_period, true);
        QCOMPARE(s.start_time, 2000000000LL); // a load alone plays nothing: the start stays
        QCOMPARE(s.period, 300000LL);
        QCOMPARE(s.torque_ff, sets_torque_ff ? 0.5f : 7.0f);
        QCOMPARE(s.velocity_ff, sets_velocity_ff ? 0.25f : 8.0f);
    }
    QCOMPARE(stand.cd->output_mode.load(), 0);
}

void TestLinkWaveSlots::played_wave_starts_data()
{
    QTest::addColumn<int>("output_mode");
    QTest::addColumn<bool>("start_in_past"); // else an hour ahead
    QTest::addColumn<bool>("starts_now");

    // The start moves to the present only when the wave is both played and already due. Each of
    // the other two rows takes away one of these conditions and expects the start to be kept.
    QTest::addRow("loaded, start passed: kept") << 0 << true << false;
    QTest::addRow("played, start passed: now") << 2 << true << true;
    QTest::addRow("played, start ahead: kept") << 2 << false << false;
}

void TestLinkWaveSlots::played_wave_starts()
{
    QFETCH(int, output_mode);
    QFETCH(bool, start_in_past);
    QFETCH(bool, starts_now);
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    // 0 is the moment the stand's clock was started, so it has passed by the time of the load. The
    // other start lies 3600 s ahead, far beyond the length of the test; the LL suffixes keep the
    // product in 64 bits.
    long long const start = start_in_past ? 0 : stand.clock.nsecsElapsed() + 3600LL * 1000000000LL;
    WaveSlots::preview_t preview;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, start, 0, ramp(4, 0.0f), preview));
    QTRY_VERIFY(stand.clock.nsecsElapsed() > 1000000); // a start in the past is a millisecond back at least

    WaveSlots::load_t load;
    load.slot = WaveSlots::Slot::velocity;
    // The new start is read from this same clock during the call, so it has to fall between the
    // two readings taken around it. No tolerance is needed, however slow the machine is.
    long long const before = stand.clock.nsecsElapsed();
    QVERIFY(WaveSlots::load_generated(stand.registry, stand.clock, ip, load, output_mode, 0));
    long long const after = stand.clock.nsecsElapsed();

    long long const played_from = stand.cd->velocity_set.start_time;
    if (starts_now) {
        QVERIFY2(played_from >= before && played_from <= after, qPrintable(QString::number(played_from)));
    } else {
        QCOMPARE(played_from, start);
    }
    QCOMPARE(stand.cd->output_mode.load(), output_mode);
}

void TestLinkWaveSlots::later_request_wins_over_a_play()
{
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    WaveSlots::preview_t preview;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, true, 0, 400000LL, ramp(4, 10.0f), preview));
    WaveSlots::load_t load;
    load.slot = WaveSlots::Slot::current;

    // Tickets are ordered by when they were taken. The play holding the older one is refused and
    // leaves both slot and mode untouched; the same play under the newest ticket goes through,
    // which shows that the ticket alone made the difference.
    qint64 const asked = ActuatorMotion::take_ticket(ip);
    qint64 const later = ActuatorMotion::take_ticket(ip); // a Stop, say
    QVERIFY(!WaveSlots::load_generated(stand.registry, stand.clock, ip, load, 3, asked));
    QVERIFY(slot_values(stand.cd->current_set).isEmpty());
    QCOMPARE(stand.cd->output_mode.load(), 0);

    QVERIFY(WaveSlots::load_generated(stand.registry, stand.clock, ip, load, 3, later));
    QCOMPARE(slot_values(stand.cd->current_set), (QVector<float>{10.0f, 11.0f, 12.0f, 13.0f}));
    QCOMPARE(stand.cd->output_mode.load(), 3);

    // Without a ticket a load happens whatever came before.
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, true, 0, 100000LL, ramp(1, 20.0f), preview));
    QVERIFY(WaveSlots::load_generated(stand.registry, stand.clock, ip, load, 0, 0));
    // A single value is left of the four loaded before: a load replaces the slot's samples and
    // does not append to them.
    QCOMPARE(slot_values(stand.cd->current_set), (QVector<float>{20.0f}));
}

// A constant is loaded and played under a ticket of its own; the generated
// wave and its preview stay as generated, for the next play of the wave.
void TestLinkWaveSlots::constant_is_played_beside_the_generated_wave()
{
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    WaveSlots::preview_t generated;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, 7000LL, 300000LL, ramp(3, 40.0f), generated));
    // False means nothing is left to draw, not that drawing failed. Three samples fit into one
    // slice, so this call completes the preview that is compared further down.
    QVERIFY(!WaveSlots::draw_preview_slice(stand.registry, generated));
    // Taken before the constant is played, so it is older than the ticket play_constant takes for
    // itself.
    qint64 const before = ActuatorMotion::take_ticket(ip);
    WaveSlots::load_t load;
    load.slot = WaveSlots::Slot::pd;
    load.sets_torque_ff = true;
    load.torque_ff = 1.5f;
    QVector<TimeData> const constant = ramp(5, 3.0f);
    QVERIFY(WaveSlots::play_constant(stand.registry, ip, constant, 500000LL, load, 4));

    {
        QReadLocker lock(&stand.cd->gen_wave_set.lock);
        QCOMPARE(values_of(stand.cd->gen_wave_set.samples), (QVector<float>{40.0f, 41.0f, 42.0f}));
        QCOMPARE(stand.cd->gen_wave_set.is_period, false);
        QCOMPARE(stand.cd->gen_wave_set.start_time, 7000LL);
        QCOMPARE(stand.cd->gen_wave_set.period, 300000LL);
    }
    QCOMPARE(values_of(preview_of(*stand.cd)), (QVector<float>{40.0f, 41.0f, 42.0f}));
    Cd::set_data_t& pd = stand.cd->pd_set;
    QCOMPARE(slot_values(pd), values_of(constant));
    // The constant is anchored at the clock's zero whatever the time of the call, unlike a
    // generated wave, whose passed start becomes the moment it is played.
    QCOMPARE(pd.start_time, 0LL);
    QCOMPARE(pd.period, 500000LL);
    QCOMPARE(pd.torque_ff, 1.5f);
    QCOMPARE(stand.cd->output_mode.load(), 4);

    // It took a ticket of its own: a play asked for before it is stale.
    WaveSlots::load_t position;
    QVERIFY(!WaveSlots::load_generated(stand.registry, stand.clock, ip, position, 1, before));
    // Still the constant's mode 4 and not the 1 the refused play asked for.
    QCOMPARE(stand.cd->output_mode.load(), 4);
}

void TestLinkWaveSlots::preview_drawn_in_slices()
{
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    // Two full slices and a third of seven samples, so the calls below return true, true and
    // false, and a fourth finds nothing left to do.
    int const count = 2 * WaveSlots::preview_slice + 7;
    WaveSlots::preview_t preview;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, 0, 0, ramp(count, 0.0f), preview));
    // Replacing the wave does not draw it: the preview stays empty until the first slice.
    QVERIFY(preview_of(*stand.cd).isEmpty());
    // In nanoseconds, and added to the time of each sample as it is drawn: the first sample, at 0,
    // appears at 5 s.
    preview.offset = 5.0e9;

    QVERIFY(WaveSlots::draw_preview_slice(stand.registry, preview));
    QCOMPARE(preview_of(*stand.cd).size(), WaveSlots::preview_slice);
    QVERIFY(WaveSlots::draw_preview_slice(stand.registry, preview));
    QVERIFY(!WaveSlots::draw_preview_slice(stand.registry, preview)); // the last, short slice
    QVERIFY(!WaveSlots::draw_preview_slice(stand.registry, preview)); // complete

    // The size is read after the fourth call, so a slice drawn twice would show as too many
    // points. The time and value of the last point show that the slices join without a gap.
    QVector<TimeData> const drawn = preview_of(*stand.cd);
    QCOMPARE(drawn.size(), count);
    QCOMPARE(drawn.first().time, 5000000000LL);
    QCOMPARE(drawn.last().time, 5000000000LL + 100000LL * (count - 1));
    QCOMPARE(drawn.last().value, static_cast<float>(count - 1));
}

void TestLinkWaveSlots::preview_of_a_replaced_wave_abandoned()
{
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    WaveSlots::preview_t first;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, 0, 0, ramp(10, 0.0f), first));
    WaveSlots::preview_t second;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, 0, 0, ramp(3, 50.0f), second));

    // False here means abandoned, the same answer as for a finished preview, so a caller that
    // draws until false stops in both cases. The empty chart below tells the two apart: ten
    // samples were waiting and none was drawn.
    QVERIFY(!WaveSlots::draw_preview_slice(stand.registry, first));
    QVERIFY(preview_of(*stand.cd).isEmpty());
    QVERIFY(!WaveSlots::draw_preview_slice(stand.registry, second));
    QCOMPARE(values_of(preview_of(*stand.cd)), (QVector<float>{50.0f, 51.0f, 52.0f}));

    // The actuator gone: abandoned too.
    WaveSlots::preview_t third;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, 0, 0, ramp(3, 0.0f), third));
    stand.registry.clear_dev_item();
    // The actuator went with the registry's entry, and the stand's destructor would otherwise
    // write the output mode through a dangling pointer.
    stand.cd = nullptr;
    QVERIFY(!WaveSlots::draw_preview_slice(stand.registry, third));
}

void TestLinkWaveSlots::unknown_actuator_changes_nothing()
{
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    QString const other = QStringLiteral("127.0.61.11");
    WaveSlots::preview_t preview;
    QVERIFY(!WaveSlots::replace_generated(stand.registry, other, false, 0, 0, ramp(3, 0.0f), preview));
    // After a refused replacement the preview names no target, so there is nothing to draw from
    // it.
    QVERIFY(preview.target == nullptr);
    WaveSlots::load_t load;
    QVERIFY(!WaveSlots::load_generated(stand.registry, stand.clock, other, load, 1, 0));
    QVERIFY(!WaveSlots::play_constant(stand.registry, other, ramp(3, 0.0f), 300000LL, load, 1));
    // The refused calls asked for mode 1, so a 0 here shows that they did not fall back on the one
    // actuator that does exist.
    QCOMPARE(stand.cd->output_mode.load(), 0);
    QVERIFY(slot_values(stand.cd->position_set).isEmpty());
}

// A writer that keeps taking the registry, as the GUI thread adding or
// clearing devices does: a replacement that finds it waiting drops the
// request, leaving the generated wave as it was, rather than queue behind
// it with the registry held for reading.
void TestLinkWaveSlots::replacement_gives_way_to_a_registry_writer()
{
    Stand stand;
    QVERIFY(stand.cd != nullptr);
    WaveSlots::preview_t preview;
    QVERIFY(WaveSlots::replace_generated(stand.registry, ip, false, 0, 0, ramp(1, 0.0f), preview));
    // The value of the last replacement that succeeded, starting with the 0 loaded just above.
    float current = 0.0f;

    std::atomic<bool> stop{false};
    // The thread uses the stand and the flag by reference, so it has to be joined before either
    // goes out of scope. No QVERIFY may stand between here and the join: a failing one returns
    // from the test, and destroying a thread that is still joinable ends the program.
    std::thread writer([&] {
        while (!stop.load()) {
            // The lock is taken and released without touching the registry, so the entry and cd
            // stay valid throughout.
            stand.registry.lock.lockForWrite();
            stand.registry.lock.unlock();
        }
    });
    int refused = 0;
    int replaced = 0;
    bool kept = true;
    // Whether a replacement meets the writer is a matter of timing, so the loop tries until the
    // first refusal, for at most 60 s.
    QDeadlineTimer const deadline(60000);
    for (int i = 1; refused == 0 && !deadline.hasExpired(); ++i) {
        // Each attempt carries a value of its own, so the wave tells which attempt was the last to
        // get through.
        float const next = static_cast<float>(i);
        if (WaveSlots::replace_generated(stand.registry, ip, false, 0, 0, ramp(1, next), preview)) {
            current = next;
            ++replaced;
            continue;
        }
        ++refused;
        QReadLocker lock(&stand.cd->gen_wave_set.lock);
        // If attempts 1 and 2 succeed and 3 is refused, current is 2 and the wave has to read 2,
        // not 3 and not empty. The result is only noted here and judged once the writer has been
        // joined.
        kept = values_of(stand.cd->gen_wave_set.samples) == QVector<float>{current};
    }
    stop = true;
    writer.join();
    qDebug() << "replaced" << replaced << "before the first refusal";
    QVERIFY2(refused > 0, "never gave way to the writer");
    QVERIFY2(kept, "a refused replacement changed the generated wave");
}

// Runs on a QCoreApplication, so the program needs no display.
QTEST_GUILESS_MAIN(TestLinkWaveSlots)
#include "tst_link_wave_slots.moc"
