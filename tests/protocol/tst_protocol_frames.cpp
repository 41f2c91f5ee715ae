// Fast-channel reply frames, log text, CRC-32 and the seal of the
// third-generation configuration image.
#include "protocol/actuator_protocol.h"

#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {
// Spells frames as hex digits, two per byte, in wire order. "1A3F800000..." is the code byte 1A
// followed by 3F 80 00 00, the big-endian single 1.0.
QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Bytes 4.. of this image follow (i * 7 + 3) & 0xFF; the seal below was
// computed by an independent CRC-32 (zlib) over bytes 4-4095.
QByteArray pattern_image(int size = 4096)
{
    // Bytes 0 to 3 get the pattern as well (03 0A 11 18), so an unsealed image holds a wrong seal
    // rather than zeros. Since a byte depends on its index alone, images of different sizes agree
    // wherever they overlap.
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    return image;
}
// Stored little-endian in bytes 0 to 3, this reads 57 48 B2 94. It belongs to the pattern in bytes
// 4-4095, so changing the formula in pattern_image means computing it again with an independent
// CRC-32.
const quint32 pattern_seal = 0x94B24857u;

// True while a record still looks as if no reply had been read into it. The refusal tests use it
// to show that a parser wrote nothing before giving up. The time stamp and the error words are not
// looked at.
bool all_zero(ActuatorProtocol::ActuatorRxData const& rx)
{
    return rx.position == 0.0f && rx.velocity == 0.0f && rx.current == 0.0f && rx.torque == 0.0f
           && rx.foc_target_position == 0.0f && rx.foc_target_velocity == 0.0f && rx.foc_target_current == 0.0f
           && rx.log_text.isEmpty() && rx.config_image.isEmpty();
}

// Takes the bytes by value because data() on a non-const QByteArray gives the writable pointer the
// cast needs, detached from the caller's copy. The length goes through unsigned short, so inputs
// must stay below 65536 bytes; the longest here has 4092.
quint32 crc_of(QByteArray bytes)
{
    return crc32(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned short>(bytes.size()));
}
} // namespace

// QTest runs the private slots in declared order. A slot named after another plus _data supplies
// its rows, and the test then runs once per row, so the two names must be kept in step.
class TestProtocolFrames : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();

    void fast_pvc();
    void fast_pvct();
    void fast_foc_target();
    void fast_malformed_data();
    void fast_malformed();
    void fast_damaged_values_data();
    void fast_damaged_values();
    void fast_frame_through_dispatch();
    void log_and_image_through_dispatch();

    void log_text_data();
    void log_text();

    void seal_zero_image();
    void seal_pattern_image();
    void seal_leaves_caller_image();
    void unseal_restores_image();
    void check_rejects_data();
    void check_rejects();
    void short_image_is_not_sent();
    void long_image_keeps_tail();
    void unseal_short_image();
    void write_ack();
};

void TestProtocolFrames::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("expected");
    QTest::addRow("check value 123456789") << QByteArray("123456789") << 0xCBF43926u;
    // The same sum appears in seal_zero_image as the bytes 89 04 3B 60, because bytes 4-4095 of a
    // 4096-byte zero image are these 4092 zeros.
    QTest::addRow("4092 zero bytes") << QByteArray(4092, '\0') << 0x603B0489u;
    // Bytes 4-4095 of an image whose byte i is i x 7 (low eight bits).
    QByteArray image_body(4092, '\0');
    // The index is shifted by 4 because the body starts at byte 4 of the image. The first byte is
    // therefore 4 x 7 = 28 (1C) and not 0.
    for (int k = 0; k < image_body.size(); ++k)
        image_body[k] = char(((k + 4) * 7) & 0xFF);
    QTest::addRow("4092-byte image body") << image_body << 0xA28DAE4Du;
    // CRC-32 starts from all ones and inverts the result at the end, so with no bytes in between
    // the two cancel to 0.
    QTest::addRow("no bytes") << QByteArray() << 0u;
    QTest::addRow("single a") << QByteArray("a") << 0xE8B7BE43u;
    QTest::addRow("quick brown fox") << QByteArray("The quick brown fox jumps over the lazy dog") << 0x414FA339u;
}

void TestProtocolFrames::crc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, expected);
    QCOMPARE(crc_of(bytes), expected);
    // With length 0 the pointer must not be read, so a null pointer has to give the same 0 as the
    // empty row.
    QCOMPARE(crc32(nullptr, 0), 0u);
}

void TestProtocolFrames::fast_pvc()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.5"));
    ActuatorProtocol::ActuatorRxData rx;
    // The frame is one code byte and three big-endian singles, 1 + 3 x 4 = 13 bytes. C0400000 is
    // -3.0, which also shows that the sign bit survives the byte swap.
    QVERIFY(protocol.rx_fast_get_pvc(hex("1A3F80000040000000C0400000"), rx));
    QCOMPARE(rx.position, 1.0f);
    QCOMPARE(rx.velocity, 2.0f);
    QCOMPARE(rx.current, -3.0f);
    // A 1A frame has no torque word, so the field must keep the zero it was created with.
    QCOMPARE(rx.torque, 0.0f);
}

void TestProtocolFrames::fast_pvct()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx;
    // 90.5, -720.25, 0.125, 1.5 as big-endian singles.
    QVERIFY(protocol.rx_fast_get_pvct(hex("1D42B50000C4341000"
                                          "3E0000003FC00000"),
                                      rx));
    QCOMPARE(rx.position, 90.5f);
    QCOMPARE(rx.velocity, -720.25f);
    QCOMPARE(rx.current, 0.125f);
    QCOMPARE(rx.torque, 1.5f);
}

void TestProtocolFrames::fast_foc_target()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx;
    // 41200000 is 10.0 and BF000000 is -0.5. These values have their own fields in the record,
    // apart from the measured ones.
    QVERIFY(protocol.rx_fast_get_foc_target_pvc(hex("1F41200000BF00000000000000"), rx));
    QCOMPARE(rx.foc_target_position, 10.0f);
    QCOMPARE(rx.foc_target_velocity, -0.5f);
    QCOMPARE(rx.foc_target_current, 0.0f);
    // A target must not land in the measured position. QCOMPARE on floats allows a small relative
    // error, but against 0.0f that tolerance vanishes and only zero itself passes.
    QCOMPARE(rx.position, 0.0f);
}

void TestProtocolFrames::fast_malformed_data()
{
    QTest::addColumn<int>("parser");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("message");

    const QByteArray pvc = hex("1A3F80000040000000C0400000");
    const QByteArray pvct = hex("1D3F80000040000000C040000040800000");
    // These texts are matched in full against the debug output, so rewording the message in the
    // parser breaks the rows that use them.
    const QString pvc_line = "pvc_get_data.size() != 13";
    const QString pvct_line = "pvct_get_data.size() != 17";
    QTest::addRow("1A empty") << 0 << QByteArray() << pvc_line;
    QTest::addRow("1A poll byte only") << 0 << hex("1A") << pvc_line;
    QTest::addRow("1A truncated to 12") << 0 << pvc.left(12) << pvc_line;
    // Adding '\0' appends one zero byte, making 14. A frame that is too long must be refused like
    // a short one, not read up to its thirteenth byte.
    QTest::addRow("1A oversized 14") << 0 << pvc + '\0' << pvc_line;
    QTest::addRow("1A frame of 17 bytes") << 0 << pvct << pvc_line;
    // A whole 1A frame given to the 1D parser. Its 13 bytes would leave the fourth value, at bytes
    // 13 to 16, outside the frame.
    QTest::addRow("1D frame of 13 bytes") << 1 << pvc << pvct_line;
    QTest::addRow("1D truncated to 16") << 1 << pvct.left(16) << pvct_line;
    QTest::addRow("1D oversized 18") << 1 << pvct + '\0' << pvct_line;
    QTest::addRow("1D empty") << 1 << QByteArray() << pvct_line;
    // The 1F rows leave the message empty, which makes fast_malformed look for the word "size"
    // instead of a full text. They reuse frames with other code bytes, so the complaint still has
    // to be about the length.
    QTest::addRow("1F truncated to 12") << 2 << pvc.left(12) << QString();
    QTest::addRow("1F oversized 17") << 2 << pvct << QString();
    QTest::addRow("1F empty") << 2 << QByteArray() << QString();
}

void TestProtocolFrames::fast_malformed()
{
    QFETCH(int, parser);
    QFETCH(QByteArray, frame);
    QFETCH(QString, message);
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx;
    // ignoreMessage must come before the call that prints. It also fails the test if the message
    // never arrives, so each row checks that the refusal is reported as well as returned.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    else
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("size")));
    // Starts at the value that fails the check below, so the result has to come from the parser.
    bool ok = true;
    switch (parser) {
    case 0:
        ok = protocol.rx_fast_get_pvc(frame, rx);
        break;
    case 1:
        ok = protocol.rx_fast_get_pvct(frame, rx);
        break;
    default:
        ok = protocol.rx_fast_get_foc_target_pvc(frame, rx);
        break;
    }
    QVERIFY(!ok);
    QVERIFY(all_zero(rx));
}

// Every value of every frame, each with a word that is no measurement (and,
// as a control, the largest ordinary magnitudes, which still pass).
void TestProtocolFrames::fast_damaged_values_data()
{
    QTest::addColumn<int>("parser");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("accepted");
    const struct
    {
        char const* name;
        int parser;
        QByteArray frame; // 1.0, 2.0, -3.0 (and 4.0)
        int values;
    } frames[] = {
        {"1A", 0, hex("1A3F80000040000000C0400000"), 3},
        {"1D", 1, hex("1D3F80000040000000C040000040800000"), 4},
        {"1F", 2, hex("1F3F80000040000000C0400000"), 3},
    };
    const struct
    {
        char const* name;
        char const* word;
        bool accepted;
    } words[] = {
        {"quiet NaN", "7FC00000", false},
        {"negative NaN", "FFC00001", false},
        {"signalling NaN", "7F800001", false},
        {"+inf", "7F800000", false},
        {"-inf", "FF800000", false},
        {"float max", "7F7FFFFF", false},
        {"-float max", "FF7FFFFF", false},
        {"3.4e38", "7F7FC99E", false},
        {"3.39e38", "7F7F0906", true},
        {"-1e30", "F149F2CA", true},
        {"smallest subnormal", "00000001", true},
    };
    for (auto const& f : frames) {
        for (int v = 0; v < f.values; ++v) {
            for (auto const& w : words) {
                QByteArray frame = f.frame;
                // Value v starts behind the code byte at 1 + 4 x v. For the third value that is
                // byte 9, and bytes 9 to 12 are replaced with the length unchanged, so a refusal
                // can't be blamed on the size. The rows number the values from 0.
                frame.replace(1 + 4 * v, 4, hex(w.word));
                QTest::addRow("%s value %d %s", f.name, v, w.name) << f.parser << frame << w.accepted;
            }
        }
    }
}

void TestProtocolFrames::fast_damaged_values()
{
    QFETCH(int, parser);
    QFETCH(QByteArray, frame);
    QFETCH(bool, accepted);
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx;
    if (!accepted)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("frame refused: value at byte")));
    // Starts at the opposite of the expected answer, so a path that never assigned it would fail
    // the comparison.
    bool ok = !accepted;
    switch (parser) {
    case 0:
        ok = protocol.rx_fast_get_pvc(frame, rx);
        break;
    case 1:
        ok = protocol.rx_fast_get_pvct(frame, rx);
        break;
    default:
        ok = protocol.rx_fast_get_foc_target_pvc(frame, rx);
        break;
    }
    QCOMPARE(ok, accepted);
    // The damaged value may be the last in the frame. An empty record then shows that the good
    // values before it were not stored on the way.
    if (!accepted) {
        // Nothing of a refused frame reaches the record.
        QVERIFY(all_zero(rx));
        return;
    }
    // Parser 2 fills the target fields and leaves the measured ones at zero. Reading the wrong set
    // would pass without having looked at the frame.
    float const read[] = {parser == 2 ? rx.foc_target_position : rx.position,
                          parser == 2 ? rx.foc_target_velocity : rx.velocity,
                          parser == 2 ? rx.foc_target_current : rx.current};
    for (float v : read)
        QVERIFY(std::isfinite(v));
}

void TestProtocolFrames::fast_frame_through_dispatch()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    QVector<ActuatorProtocol::ActuatorRxData> seen;
    // Both handlers append to the same list, so its size counts deliveries from either one. The
    // later check for a size of 1 therefore covers a wrong handler as well as a repeated call.
    QVERIFY(protocol.register_rx_callback("fast_get_pvct",
                                          [&](ActuatorProtocol::ActuatorRxData const& rx) { seen.append(rx); }));
    QVERIFY(protocol.register_rx_callback("fast_get_pvc",
                                          [&](ActuatorProtocol::ActuatorRxData const& rx) { seen.append(rx); }));
    const ActuatorProtocol::Type fast = ActuatorProtocol::Type::FAST;
    const qint64 time = 123456789;
    QVERIFY(protocol.rx(hex("1D3F80000040000000C040000040800000"), fast, time));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).torque, 4.0f);
    // The parsers called directly above take no time argument. The time given to rx() has to be in
    // the record by the time the handler runs.
    QCOMPARE(seen.at(0).time, time);

    // A 12-byte 0x1A frame reaches the parser, which refuses it: no handler.
    QTest::ignoreMessage(QtDebugMsg, "pvc_get_data.size() != 13");
    QVERIFY(!protocol.rx(hex("1A3F80000040000000C04000"), fast, time));
    QCOMPARE(seen.size(), 1);
}

void TestProtocolFrames::log_and_image_through_dispatch()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    QStringList logs;
    QVector<QByteArray> images;
    int acks = 0;
    QByteArray sent;
    QVERIFY(protocol.register_rx_callback(
        "udp_log", [&](ActuatorProtocol::ActuatorRxData const& rx) { logs.append(rx.log_text); }));
    QVERIFY(protocol.register_rx_callback(
        "rmaio_get_ctrl_config", [&](ActuatorProtocol::ActuatorRxData const& rx) { images.append(rx.config_image); }));
    QVERIFY(protocol.register_rx_callback("rmaio_set_ctrl_config",
                                          [&](ActuatorProtocol::ActuatorRxData const&) { ++acks; }));
    QVERIFY(protocol.register_tx_callback("rmaio_set_ctrl_config", [&](QByteArray const& packet) { sent = packet; }));

    const qint64 time = 0;
    // The literal is split because \x takes as many hex digits as follow, and the b of boot would
    // be read as one. The length 6 counts 05, the four letters and the closing zero byte, which
    // ends the text.
    QVERIFY(protocol.rx(QByteArray("\x05"
                                   "boot\0",
                                   6),
                        ActuatorProtocol::Type::LOG, time));
    QCOMPARE(logs, QStringList{QStringLiteral("\x05"
                                              "boot")});

    ActuatorProtocol::ActuatorTxData request;
    request.config_image = pattern_image();
    QVERIFY(protocol.tx("rmaio_set_ctrl_config", request));
    // The route gets the image already sealed, since the request held the plain pattern and tx()
    // put the seal in on the way out.
    QVERIFY(ActuatorProtocol::check_config_image(sent));
    QCOMPARE(sent.mid(4), pattern_image().mid(4));

    // Changing the copy detaches it, so sent keeps its real seal for the comparison below. The
    // reply then starts FF FF B2 94 where sent has 57 48 B2 94.
    QByteArray read_back = sent;
    read_back[0] = char(0xFF);
    read_back[1] = char(0xFF);
    QVERIFY(protocol.rx(read_back, ActuatorProtocol::Type::HTTP, time));
    // The handler must see the image as it was sent. The bytes FF FF that mark the reply are gone
    // and the seal's low half is back.
    QCOMPARE(images, QVector<QByteArray>{sent});
    // The two bytes FE FF select the write handler, where a reply that begins with FF FF went to
    // the read handler. Both arrive with the same HTTP type, so the leading bytes tell them apart.
    QVERIFY(protocol.rx(hex("FEFF"), ActuatorProtocol::Type::HTTP, time));
    QCOMPARE(acks, 1);
}

void TestProtocolFrames::log_text_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("expected");
    // The explicit length keeps the bytes behind the zero in the datagram. Without it the array
    // would end at the zero and the row would test nothing.
    QTest::addRow("text stops at zero byte") << QByteArray("abc\0def", 7) << "abc";
    QTest::addRow("no zero byte keeps all") << QByteArray("motor ready\r\n") << "motor ready\r\n";
    QTest::addRow("leading zero byte") << QByteArray("\0abc", 4) << "";
    QTest::addRow("empty datagram") << QByteArray() << "";
    // Four characters of three bytes each, the zero byte and "junk" make 12 + 1 + 4 = 17. A wrong
    // count here would cut the row short or read past the literal.
    QTest::addRow("utf-8 text") << QByteArray("温度过高\0junk", 17) << QString::fromUtf8("温度过高");
    QTest::addRow("first byte not zero is text") << QByteArray("\x01x") << QString::fromUtf8("\x01x");
    // The expected text goes through the same lenient Qt conversion, which puts replacement
    // characters where bytes are not valid UTF-8. The row holds rx_udp_log to that result.
    QTest::addRow("invalid utf-8 does not throw") << QByteArray("\xff\xfe"
                                                                "ok")
                                                  << QString::fromUtf8("\xff\xfe"
                                                                       "ok");
}

void TestProtocolFrames::log_text()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, expected);
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx;
    QVERIFY(protocol.rx_udp_log(datagram, rx));
    QCOMPARE(rx.log_text, expected);
}

void TestProtocolFrames::seal_zero_image()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::TxProtocol entry;
    entry.tx_data.config_image = QByteArray(4096, '\0');
    // Starts with a stray byte so that the size check below proves the packet is replaced and not
    // appended to, which would give 4097.
    entry.data = QByteArray(1, '\0');
    QVERIFY(protocol.tx_rmaio_set_ctrl_config(entry));
    QCOMPARE(entry.data.size(), 4096);
    // The sum over bytes 4-4095 is 0x603B0489, written with its lowest byte first.
    QCOMPARE(entry.data.left(4), hex("89043B60"));
    QCOMPARE(entry.data.mid(4), QByteArray(4092, '\0'));
    QVERIFY(ActuatorProtocol::check_config_image(entry.data));
}

void TestProtocolFrames::seal_pattern_image()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::TxProtocol entry;
    entry.tx_data.config_image = pattern_image();
    QVERIFY(protocol.tx_rmaio_set_ctrl_config(entry));
    QByteArray expected = pattern_image();
    // Builds 57 48 B2 94 by shifting, independent of the byte order of the machine that runs the
    // test.
    expected[0] = char(pattern_seal & 0xFF);
    expected[1] = char((pattern_seal >> 8) & 0xFF);
    expected[2] = char((pattern_seal >> 16) & 0xFF);
    expected[3] = char((pattern_seal >> 24) & 0xFF);
    QCOMPARE(entry.data, expected);
    // Computed from the unsealed image, whose first four bytes are 03 0A 11 18. The result equals
    // the seal because those bytes are outside the sum, and that is what lets a sealed image be
    // checked again.
    QCOMPARE(ActuatorProtocol::config_image_crc(pattern_image()), pattern_seal);
}

void TestProtocolFrames::seal_leaves_caller_image()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::TxProtocol entry;
    const QByteArray original = pattern_image();
    entry.tx_data.config_image = original;
    QVERIFY(protocol.tx_rmaio_set_ctrl_config(entry));
    QCOMPARE(entry.tx_data.config_image, pattern_image());
    // QByteArray copies share one buffer until one is written to, so sealing in place could change
    // original along with the request. Both are compared with a freshly built pattern, because
    // comparing them with each other would miss a change in the shared buffer.
    QCOMPARE(original, pattern_image());
    QVERIFY(entry.data != original);
}

void TestProtocolFrames::unseal_restores_image()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    // As the HTTP thread hands it on: FF FF over the seal's low half.
    QByteArray received(4096, '\0');
    received.replace(0, 4, hex("FFFF3B60"));
    ActuatorProtocol::ActuatorRxData rx;
    // The lost low half is worked out again from bytes 4-4095. For zeros the sum is 0x603B0489, so
    // FF FF 3B 60 becomes 89 04 3B 60.
    QVERIFY(protocol.rx_get_ctrl_config(received, rx));
    QByteArray expected(4096, '\0');
    expected.replace(0, 4, hex("89043B60"));
    QCOMPARE(rx.config_image, expected);
    QCOMPARE(received.left(2), hex("FFFF")); // the caller's bytes stay as they were

    QByteArray pattern = pattern_image();
    QVERIFY(ActuatorProtocol::seal_config_image(pattern));
    QByteArray marked = pattern;
    marked[0] = char(0xFF);
    marked[1] = char(0xFF);
    ActuatorProtocol::ActuatorRxData rx2;
    QVERIFY(protocol.rx_get_ctrl_config(marked, rx2));
    // The same with data that is not zero: FF FF B2 94 must turn back into 57 48 B2 94 and the
    // rest must stay as it was.
    QCOMPARE(rx2.config_image, pattern);
}

void TestProtocolFrames::check_rejects_data()
{
    QTest::addColumn<QByteArray>("image");
    QByteArray sealed = pattern_image();
    QVERIFY(ActuatorProtocol::seal_config_image(sealed));

    QTest::addRow("empty") << QByteArray();
    QTest::addRow("4095 bytes") << sealed.left(4095);
    QTest::addRow("unsealed") << pattern_image();
    // Bytes 0 and 3 are the ends of the seal, 4 and 4095 the ends of the summed range and 2048
    // lies inside it. Byte 4 goes from 1F to 0F, for example. CRC-32 detects any single flipped
    // bit, so these rows can't pass by chance.
    for (int byte : {0, 3, 4, 2048, 4095}) {
        QByteArray flipped = sealed;
        flipped[byte] = char(flipped[byte] ^ 0x10);
        QTest::addRow("bit flipped in byte %d", byte) << flipped;
    }
    QByteArray marked = sealed;
    marked[0] = char(0xFF);
    marked[1] = char(0xFF);
    // An image as it comes from a read fails the check until rx_get_ctrl_config has put the low
    // half back, so the order is restore first, then check.
    QTest::addRow("read marker over the seal") << marked;
}

void TestProtocolFrames::check_rejects()
{
    QFETCH(QByteArray, image);
    QVERIFY(!ActuatorProtocol::check_config_image(image));
}

void TestProtocolFrames::short_image_is_not_sent()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    // Nothing at all, room for the seal but no contents, and one byte less than the 4096 needed.
    for (int size : {0, 4, 4095}) {
        ActuatorProtocol::TxProtocol entry;
        entry.tx_data.config_image = pattern_image(size);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("config_image")));
        QVERIFY(!protocol.tx_rmaio_set_ctrl_config(entry));
        QVERIFY(entry.data.isEmpty());
        QCOMPARE(entry.tx_data.config_image, pattern_image(size));
    }
    // Through the registry the refused image must never reach the route:
    // an empty packet there would become an empty write to the actuator.
    bool route_called = false;
    QVERIFY(protocol.register_tx_callback("rmaio_set_ctrl_config", [&](QByteArray const&) { route_called = true; }));
    ActuatorProtocol::ActuatorTxData request;
    request.config_image = pattern_image(4095);
    // Two debug lines are expected from this one call, one about the image and one that names the
    // request. A pattern uses up one message, so each line needs its own entry.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("config_image")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("rmaio_set_ctrl_config")));
    QVERIFY(!protocol.tx("rmaio_set_ctrl_config", request));
    QVERIFY(!route_called);

    QByteArray short_image = pattern_image(100);
    // Refusing must come before writing. A seal put into a short image would leave the caller with
    // damaged data and a false result.
    QVERIFY(!ActuatorProtocol::seal_config_image(short_image));
    QCOMPARE(short_image, pattern_image(100));
}

void TestProtocolFrames::long_image_keeps_tail()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::TxProtocol entry;
    entry.tx_data.config_image = pattern_image(4100);
    QVERIFY(protocol.tx_rmaio_set_ctrl_config(entry));
    QCOMPARE(entry.data.size(), 4100);
    // The same seal as for 4096 bytes. The sum stops at byte 4095, so bytes 4096 to 4099 are sent
    // along but a change in them would not show in the check.
    QCOMPARE(qFromLittleEndian<quint32>(entry.data.constData()), pattern_seal);
    QCOMPARE(entry.data.mid(4), pattern_image(4100).mid(4));
    QVERIFY(ActuatorProtocol::check_config_image(entry.data));
}

void TestProtocolFrames::unseal_short_image()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    // A bare read marker with no image behind it, and an image one byte short. In both cases the
    // record must be left without a partial image.
    for (QByteArray const& data : {hex("FFFF"), QByteArray(4095, '\0')}) {
        ActuatorProtocol::ActuatorRxData rx;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("config_image")));
        QVERIFY(!protocol.rx_get_ctrl_config(data, rx));
        QVERIFY(rx.config_image.isEmpty());
    }
}

void TestProtocolFrames::write_ack()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx;
    // The acknowledgement is just these two bytes, so success is told by the return value and the
    // record stays empty.
    QVERIFY(protocol.rx_set_ctrl_config(hex("FEFF"), rx));
    QVERIFY(all_zero(rx));
}

// Runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestProtocolFrames)
#include "tst_protocol_frames.moc"
