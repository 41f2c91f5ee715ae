#include "fault_injector.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

FaultInjector::FaultInjector(std::uint64_t seed, double drop, double corrupt, int delay_ms)
    : random(seed)
    , drop_p(drop)
    , corrupt_p(corrupt)
    , delay(delay_ms)
{
}

bool FaultInjector::pass(QByteArray& reply, Shape shape)
{
    if (!active())
        return true;
    // Both draws are taken for every reply so that the schedule of one kind of
    // fault does not shift when the other's probability changes.
    double const drop_draw = random.uniform();
    double const corrupt_draw = random.uniform();
    if (drop_draw < drop_p)
        return false;
    if (corrupt_draw < corrupt_p)
        corrupt(reply, shape);
    return true;
}

void FaultInjector::corrupt(QByteArray& reply, Shape shape)
{
    const std::uint32_t kind = random.below(3);
    if (kind == 0 && reply.size() > 1) {
        // Truncated somewhere inside.
        reply.truncate(1 + static_cast<int>(random.below(static_cast<std::uint32_t>(reply.size() - 1))));
        return;
    }
    if (kind == 1 || reply.isEmpty()) {
        // Garbage of about the same size.
        int const size = qMax(1, reply.size());
        QByteArray garbage(size, '\0');
        for (int i = 0; i < size; ++i)
            garbage[i] = static_cast<char>(random.below(256));
        reply = garbage;
        return;
    }
    // Wrong keys: the shape stays, the names do not.
    switch (shape) {
    case Shape::Json: {
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QJsonObject renamed;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("reqTarget"))
                renamed.insert(it.key(), it.value());
            else
                renamed.insert(it.key().toUpper() + QStringLiteral("_X"), it.value());
        }
        reply = QJsonDocument(renamed).toJson(QJsonDocument::Compact);
        break;
    }
    case Shape::Binary:
        // The leading key (poll byte or register body head) names something else.
        reply[0] = static_cast<char>(reply[0] ^ 0x5A);
        if (reply.size() > 4)
            reply[4] = static_cast<char>(reply[4] ^ 0x5A);
        break;
    case Shape::Text:
        reply.prepend(QByteArray("\xFF\xFE", 2));
        break;
    }
}
