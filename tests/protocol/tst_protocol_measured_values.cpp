// Which numbers count as measured values: one table of values, each sent
// through every way a measured value arrives (a JSON reply, a fast-channel
// frame, a register read-out), with the same verdict on every way. The
// bytes are written here from the wire formats, not by our encoder.
#include "protocol/actuator_protocol.h"

#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

using Protocol = ActuatorProtocol;
using RxData = ActuatorProtocol::ActuatorRxData;

enum class Way { json, fast, registers };

float from_bits(quint32 bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The measured current of each way set to the value, the other values 1.
QByteArray reply_with_current(Way way, quint32 bits, QByteArray const& json_number)
{
    switch (way) {
    case Way::json:
        return R"({"reqTarget": "/measured", "position": 1, "velocity": 1, "current": )" + json_number + "}";
    case Way::fast: {
        // 0x1A, then position, velocity and current as big-endian singles.
        QByteArray frame = hex("1A3F8000003F800000");
        char word[4];
        qToBigEndian(bits, word);
        return frame + QByteArray(word, 4);
    }
    case Way::registers: {
        // Read-out of 4 registers from 0x2C (position, velocity, current,
        // torque) and 3 from 0x48, little-endian singles.
        QByteArray reply = hex("00 10 00 00 2C 83 0000803F 0000803F");
        char word[4];
        qToLittleEndian(bits, word);
        reply += QByteArray(word, 4);
        reply += hex("0000803F 48 87 00002042 00002042 00004042");
        return reply;
    }
    }
    return {};
}

char const* way_name(Way way)
{
    switch (way) {
    case Way::json:
        return "json";
    case Way::fast:
        return "fast";
    case Way::registers:
        return "register";
    }
    return "";
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestProtocolMeasuredValues : public QObject
{
    Q_OBJECT

private slots:
    void one_rule_for_every_way_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<float>("expected");
        const struct
        {
            char const* name;
            quint32 bits;            // the single a frame or register carries
            char const* json_number; // how a JSON reply spells it; null: JSON cannot
            bool accepted;
        } values[] = {
            {"3.4e38", 0x7F7FC99Eu, "3.4e38", false},
            {"-3.4e38", 0xFF7FC99Eu, "-3.4e38", false},
            {"float max", 0x7F7FFFFFu, "3.4028234663852886e38", false},
            {"-float max", 0xFF7FFFFFu, "-3.4028234663852886e38", false},
            // JSON has no infinity: a number beyond every single stands for it.
            {"+inf", 0x7F800000u, "1e39", false},
            {"-inf", 0xFF800000u, "-1e39", false},
            {"nan", 0x7FC00000u, nullptr, false},
            {"negative nan", 0xFFC00001u, nullptr, false},
            {"3.39e38", 0x7F7F0906u, "3.39e38", true},
            {"-3.39e38", 0xFF7F0906u, "-3.39e38", true},
            {"1e30", 0x7149F2CAu, "1e30", true},
            {"-2.5", 0xC0200000u, "-2.5", true},
            {"zero", 0x00000000u, "0", true},
            {"smallest subnormal", 0x00000001u, "1.4e-45", true},
        };
        for (Way way : {Way::json, Way::fast, Way::registers}) {
            for (auto const& v : values) {
                if (way == Way::json && v.json_number == nullptr)
                    continue;
                QTest::addRow("%s %s", way_name(way), v.name)
                    << way << reply_with_current(way, v.bits, QByteArray(v.json_number)) << v.accepted
                    << from_bits(v.bits);
            }
        }
    }

    void one_rule_for_every_way()
    {
        QFETCH(Way, way);
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(float, expected);
        Protocol protocol(way == Way::registers ? QStringLiteral("1.0.0") : QStringLiteral("0.3.0.6"));
        QVector<RxData> handled;
        auto keep = [&](RxData const& rx) { handled.append(rx); };
        QVERIFY(protocol.register_rx_callback(QStringLiteral("get_pvc"), keep));
        QVERIFY(protocol.register_rx_callback(QStringLiteral("fast_get_pvc"), keep));
        QVERIFY(protocol.register_rx_callback(QStringLiteral("rmaio_get_rt"), keep));
        Protocol::Type const type = way == Way::json   ? Protocol::Type::JSON
                                    : way == Way::fast ? Protocol::Type::FAST
                                                       : Protocol::Type::RMAIO;
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("refused")));
        protocol.rx(reply, type, 1000);
        if (!accepted) {
            QCOMPARE(handled.size(), 0);
            return;
        }
        QCOMPARE(handled.size(), 1);
        QCOMPARE(handled.at(0).current, expected);
    }
};

QTEST_GUILESS_MAIN(TestProtocolMeasuredValues)
#include "tst_protocol_measured_values.moc"
