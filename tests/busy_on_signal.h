#pragma once

// Holds a thread busy at a chosen moment, the way a loaded machine may hold
// it up: the first time a signal of a given name is emitted (and, if given,
// while a condition holds), the emitting thread runs a piece of work before
// any slot of that signal runs, and, if given, another once they all ran.

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>
#include <utility>

// Qt's hook for watching signals (what its own signal dumper uses): called
// in the emitting thread before any slot runs.
struct QSignalSpyCallbackSet
{
    typedef void (*BeginCallback)(QObject* caller, int signal_or_method_index, void** argv);
    typedef void (*EndCallback)(QObject* caller, int signal_or_method_index);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

class BusyOnSignal
{
public:
    // `when`, if given, is asked at each emission of the signal, in the
    // emitting thread, with the object that emits it; the first emission it
    // allows gets the work.
    BusyOnSignal(QByteArray name, std::function<void()> busy, std::function<bool(QObject*)> when = {},
                 std::function<void()> after = {})
    {
        signal_name() = std::move(name);
        work() = std::move(busy);
        condition() = std::move(when);
        work_after() = std::move(after);
        held_sender() = nullptr;
        held_signal() = -1;
        done() = false;
        static QSignalSpyCallbackSet set{&begin, nullptr, &end, nullptr};
        qt_register_signal_spy_callbacks(&set);
    }
    ~BusyOnSignal()
    {
        static QSignalSpyCallbackSet none{nullptr, nullptr, nullptr, nullptr};
        qt_register_signal_spy_callbacks(&none);
    }
    BusyOnSignal(BusyOnSignal const&) = delete;
    BusyOnSignal& operator=(BusyOnSignal const&) = delete;

    // The work has run (or is running).
    static bool held() { return done().load(); }

private:
    static QByteArray& signal_name()
    {
        static QByteArray name;
        return name;
    }
    static std::function<void()>& work()
    {
        static std::function<void()> busy;
        return busy;
    }
    static std::function<void()>& work_after()
    {
        static std::function<void()> after;
        return after;
    }
    // The emission the work ran in: its sender and the signal's place (the
    // end of any other emission, in any thread, reads them).
    static std::atomic<QObject*>& held_sender()
    {
        static std::atomic<QObject*> sender{nullptr};
        return sender;
    }
    static std::atomic<int>& held_signal()
    {
        static std::atomic<int> signal{-1};
        return signal;
    }
    static std::function<bool(QObject*)>& condition()
    {
        static std::function<bool(QObject*)> when;
        return when;
    }
    static std::atomic<bool>& done()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    // The hook gives a signal's place among the class's signals.
    static QMetaMethod signal_at(QMetaObject const* meta, int index)
    {
        for (int i = 0, seen = 0; i < meta->methodCount(); ++i) {
            QMetaMethod const method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && seen++ == index)
                return method;
        }
        return {};
    }
    static void begin(QObject* caller, int index, void**)
    {
        if (done().load() || !caller)
            return;
        QMetaMethod const method = signal_at(caller->metaObject(), index);
        if (method.name() != signal_name())
            return;
        if (condition() && !condition()(caller))
            return;
        if (done().exchange(true))
            return;
        held_signal() = index;
        held_sender() = caller;
        work()();
    }
    static void end(QObject* caller, int index)
    {
        if (caller == nullptr || held_sender().load() != caller || held_signal().load() != index)
            return;
        held_sender() = nullptr;
        if (work_after())
            work_after()();
    }
};
