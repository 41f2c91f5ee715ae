// Linked into every test program of a thread-sanitizer build. Qt's locks,
// its thread joins and its event queues live in an uninstrumented library and
// wait on futexes, so ThreadSanitizer cannot see the ordering they give and
// reports every access they guard as a race. The calls our code makes to them
// come through here and tell the sanitizer what they did: a lock taken or
// released, a thread that has finished all it did before wait() returned, an
// event handed to another thread's queue.
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMetaType>
#include <QMutex>
#include <QReadWriteLock>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

// In the runtime of either compiler, declared by neither header.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

#include <array>
#include <atomic>
#include <mutex>
#include <utility>


namespace {

template <typename Fn>
Fn real_qt(char const* symbol)
{
    void* f = dlsym(RTLD_NEXT, symbol);
    if (!f)
        qFatal("no %s in Qt", symbol);
    return reinterpret_cast<Fn>(f);
}

// Which locks this thread holds, and how: unlock() does not say. Trivially
// destructible, since Qt still takes locks while a thread's storage goes and
// while the process ends; a thread holds only a few at once.
struct HeldLock
{
    void const* lock;
    bool read;
};
constexpr int most_held = 64;
thread_local HeldLock held_locks[most_held];
thread_local int held_count = 0;

template <typename Lock, typename Take>
bool annotate_lock(Lock* l, bool read, bool is_try, Take take)
{
    unsigned const flags = (read ? __tsan_mutex_read_lock : 0u) | (is_try ? __tsan_mutex_try_lock : 0u);
    __tsan_mutex_pre_lock(l, flags);
    bool const ok = take();
    __tsan_mutex_post_lock(l, ok ? flags : flags | __tsan_mutex_try_lock_failed, 0);
    if (ok && held_count < most_held)
        held_locks[held_count++] = {l, read};
    return ok;
}

template <typename Lock, typename Release>
void annotate_unlock(Lock* l, Release release)
{
    bool read = false;
    for (int i = held_count - 1; i >= 0; --i) {
        if (held_locks[i].lock == l) {
            read = held_locks[i].read;
            for (int j = i + 1; j < held_count; ++j)
                held_locks[j - 1] = held_locks[j];
            --held_count;
            break;
        }
    }
    unsigned const flags = read ? __tsan_mutex_read_lock : 0u;
    __tsan_mutex_pre_unlock(l, flags);
    release();
    __tsan_mutex_post_unlock(l, flags);
}

} // namespace

void QReadWriteLock::lockForRead()
{
    static auto const real = real_qt<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock11lockForReadEv");
    annotate_lock(this, true, false, [this] {
        real(this);
        return true;
    });
}

bool QReadWriteLock::tryLockForRead()
{
    static auto const real = real_qt<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock14tryLockForReadEv");
    return annotate_lock(this, true, true, [this] { return real(this); });
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    static auto const real = real_qt<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    return annotate_lock(this, true, true, [this, timeout] { return real(this, timeout); });
}

void QReadWriteLock::lockForWrite()
{
    static auto const real = real_qt<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock12lockForWriteEv");
    annotate_lock(this, false, false, [this] {
        real(this);
        return true;
    });
}

bool QReadWriteLock::tryLockForWrite()
{
    static auto const real = real_qt<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    return annotate_lock(this, false, true, [this] { return real(this); });
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    static auto const real = real_qt<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    return annotate_lock(this, false, true, [this, timeout] { return real(this, timeout); });
}

void QReadWriteLock::unlock()
{
    static auto const real = real_qt<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock6unlockEv");
    annotate_unlock(this, [this] { real(this); });
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static auto const real = real_qt<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    annotate_lock(this, false, false, [this] {
        real(this);
        return true;
    });
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static auto const real = real_qt<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    return annotate_lock(this, false, true, [this, timeout] { return real(this, timeout); });
}

void QMutex::unlock() noexcept
{
    static auto const real = real_qt<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    annotate_unlock(this, [this] { real(this); });
}

// Waiting on a condition lets go of the lock and takes it back inside Qt,
// out of the sanitizer's sight: it would take the lock for held all along
// (and a lock by another thread for a double lock).
namespace {

template <typename Lock, typename Wait>
bool annotate_wait(Lock* l, Wait wait)
{
    // Only a lock taken where the sanitizer saw it (through here).
    int i = held_count - 1;
    while (i >= 0 && held_locks[i].lock != l)
        --i;
    if (i < 0)
        return wait();
    unsigned const flags = held_locks[i].read ? __tsan_mutex_read_lock : 0u;
    __tsan_mutex_pre_unlock(l, flags);
    __tsan_mutex_post_unlock(l, flags);
    bool const woken = wait();
    __tsan_mutex_pre_lock(l, flags);
    __tsan_mutex_post_lock(l, flags, 0);
    return woken;
}

} // namespace

bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static auto const real = real_qt<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return annotate_wait(lockedMutex, [&] { return real(this, lockedMutex, deadline); });
}

bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time)
{
    static auto const real = real_qt<bool (*)(QWaitCondition*, QMutex*, unsigned long)>(
        "_ZN14QWaitCondition4waitEP6QMutexm");
    return annotate_wait(lockedMutex, [&] { return real(this, lockedMutex, time); });
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, QDeadlineTimer deadline)
{
    static auto const real = real_qt<bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    return annotate_wait(lockedReadWriteLock, [&] { return real(this, lockedReadWriteLock, deadline); });
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, unsigned long time)
{
    static auto const real = real_qt<bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    return annotate_wait(lockedReadWriteLock, [&] { return real(this, lockedReadWriteLock, time); });
}

// QMutexLocker takes and releases a free mutex with atomic operations the
// sanitizer sees; only a mutex another thread holds goes through these.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static auto const real = real_qt<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

void QBasicMutex::unlockInternal() noexcept
{
    static auto const real = real_qt<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    real(this);
}

// A thread's last act, in that thread, is to emit finished(); a wait() that
// returned true has seen it.
void QThread::start(Priority priority)
{
    static auto const real = real_qt<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    if (!property("_orx_tsan_finish").toBool()) {
        setProperty("_orx_tsan_finish", true);
        QObject::connect(
            this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static auto const real = real_qt<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    bool const done = real(this, deadline);
    if (done)
        __tsan_acquire(this);
    return done;
}

bool QThread::wait(unsigned long time)
{
    static auto const real = real_qt<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    bool const done = real(this, time);
    if (done)
        __tsan_acquire(this);
    return done;
}

// Events: a queued signal's arguments or a posted functor are made in one
// thread, put into the receiving thread's queue under its lock, and taken out
// and delivered in that thread. Emitting and posting release, delivering an
// event acquires. One mark serves all queues, so the sanitizer takes every
// emission as ordered before every later delivery; a race between two
// threads that both hand events over may go unseen, and nothing is reported
// that a real ordering prevents.
namespace {

char handoff;

// Shared data (a QByteArray, a QString, a QVector) is freed by whichever
// reference goes last. A queued signal's copy of an argument goes inside Qt
// Core once the slot has run, where the sanitizer sees neither the count fall
// nor any ordering: when our code then drops the last copy in the sending
// thread, every read the slot made looks unordered with the free. So a
// delivered call releases this mark once its receiver is done with it, and
// our code acquires it when it frees such data (below). Only the frees of that
// data are ordered after deliveries; every other access keeps its checks.
char delivered;

// The call this thread is delivering itself, which Qt then hands back to
// on_event: it goes on to its receiver there.
thread_local QEvent* delivering = nullptr;

bool on_event(void** data)
{
    __tsan_acquire(&handoff);
    auto* const receiver = static_cast<QObject*>(data[0]);
    auto* const event = static_cast<QEvent*>(data[1]);
    // A call is never spontaneous, so delivering it through sendEvent() sends
    // it just as Qt would; other events go on untouched.
    if (event == delivering || event->type() != QEvent::MetaCall)
        return false; // the event goes on to its receiver
    QEvent* const outer = delivering;
    delivering = event;
    bool const result = QCoreApplication::sendEvent(receiver, event);
    delivering = outer;
    __tsan_release(&delivered);
    *static_cast<bool*>(data[2]) = result;
    return true; // delivered
}

bool const event_hook = QInternal::registerCallback(QInternal::EventNotifyCallback, &on_event);

} // namespace

void QMetaObject::activate(QObject* sender, QMetaObject const* m, int local_signal_index, void** argv)
{
    static auto const real = real_qt<void (*)(QObject*, QMetaObject const*, int, void**)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    Q_UNUSED(event_hook)
    __tsan_release(&handoff);
    real(sender, m, local_signal_index, argv);
}

void QMetaObject::activate(QObject* sender, int signal_index, void** argv)
{
    static auto const real = real_qt<void (*)(QObject*, int, void**)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    __tsan_release(&handoff);
    real(sender, signal_index, argv);
}

void QMetaObject::activate(QObject* sender, int signal_offset, int local_signal_index, void** argv)
{
    static auto const real = real_qt<void (*)(QObject*, int, int, void**)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_release(&handoff);
    real(sender, signal_offset, local_signal_index, argv);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static auto const real = real_qt<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    // Qt drops its own reference to a queued functor here, and the receiving
    // thread drops the event's inside Qt once it has run it: whichever goes
    // last deletes the functor. Holding one more reference until the call is
    // back lets the deletion here come after an acquire of the deliveries.
    // That reference goes unrecorded, like Qt's own: when the receiving
    // thread goes last, its deletion is ordered after this thread's release.
    slot->ref();
    __tsan_release(&handoff);
    bool const ok = real(object, slot, type, ret);
    __tsan_acquire(&delivered);
    __tsan_ignore_thread_begin();
    slot->destroyIfLastRef();
    __tsan_ignore_thread_end();
    return ok;
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static auto const real = real_qt<void (*)(QObject*, QEvent*, int)>(
        "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&handoff);
    real(receiver, event, priority);
}

void QObject::deleteLater()
{
    static auto const real = real_qt<void (*)(QObject*)>("_ZN7QObject11deleteLaterEv");
    __tsan_release(&handoff);
    real(this);
}

void QArrayData::deallocate(QArrayData* data, size_t objectSize, size_t alignment) noexcept
{
    static auto const real = real_qt<void (*)(QArrayData*, size_t, size_t)>("_ZN10QArrayData10deallocateEPS_mm");
    __tsan_acquire(&delivered);
    // Data shared with one of Qt's threads (a network reply's bytes, say) may
    // lose its other references in our code, where the sanitizer sees the
    // count fall, and its last inside Qt, where it sees nothing: the free
    // there then looked unordered with our fall of the count. The count's
    // own address is where the sanitizer keeps what that fall released.
    __tsan_acquire(data);
    real(data, objectSize, alignment);
}

// A queued signal's arguments of our own types are copied by the copy
// functions registered for them, inside the emission but after the release
// above, so the receiving thread's reads and destruction of the copy looked
// unordered with the copy's making. Every copy function our programs register
// is wrapped so that it releases once the copy is made; the delivery that
// hands the copy over acquires.
namespace {

constexpr int most_types = 256;
std::array<std::atomic<QMetaType::Constructor>, most_types> copy_functions{};
std::mutex wrapping;
int wrapped = 0;

template <int Index>
void* copy_and_release(void* where, void const* copy)
{
    void* const made = copy_functions[Index].load(std::memory_order_acquire)(where, copy);
    __tsan_release(&handoff);
    return made;
}

template <std::size_t... Index>
constexpr std::array<QMetaType::Constructor, sizeof...(Index)> copy_wrappers(std::index_sequence<Index...>)
{
    return {&copy_and_release<int(Index)>...};
}

constexpr std::array<QMetaType::Constructor, most_types> wrappers = copy_wrappers(
    std::make_index_sequence<most_types>{});

QMetaType::Constructor wrapped_copy(QMetaType::Constructor copy)
{
    if (!copy)
        return copy;
    std::lock_guard<std::mutex> locker(wrapping);
    for (int i = 0; i < wrapped; ++i) {
        if (copy_functions[i].load(std::memory_order_relaxed) == copy)
            return wrappers[i];
    }
    if (wrapped == most_types)
        return copy; // left as it is: its copies may be reported
    copy_functions[wrapped].store(copy, std::memory_order_release);
    return wrappers[wrapped++];
}

} // namespace

int QMetaType::registerNormalizedType(::QByteArray const& normalizedTypeName, Destructor destructor,
                                      Constructor constructor, int size, TypeFlags flags, QMetaObject const* metaObject)
{
    static auto const real = real_qt<int (*)(::QByteArray const&, Destructor, Constructor, int, TypeFlags,
                                             QMetaObject const*)>(
        "_ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject");
    return real(normalizedTypeName, destructor, wrapped_copy(constructor), size, flags, metaObject);
}
