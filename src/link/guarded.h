#pragma once

#include <QReadWriteLock>

#include <utility>

// One value that one thread writes and others read: every read is a whole
// copy taken under the value's own lock, so a reader of a record of several
// fields never sees half of an old one and half of a new one, and nobody
// outside holds the lock. The lock is held for one copy (or one change) only.
template <class T>
class Guarded
{
public:
    Guarded() = default;
    Guarded(Guarded const&) = delete;
    Guarded& operator=(Guarded const&) = delete;

    T get() const
    {
        QReadLocker locker(&lock);
        return value;
    }

    void set(T const& v)
    {
        QWriteLocker locker(&lock);
        value = v;
    }

    // Changes the value in place under the lock, for a change that depends
    // on what is there (the log grows); `change` must not take another lock.
    template <class Change>
    void update(Change&& change)
    {
        QWriteLocker locker(&lock);
        std::forward<Change>(change)(value);
    }

private:
    mutable QReadWriteLock lock;
    T value{};
};
