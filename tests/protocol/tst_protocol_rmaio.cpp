// Register-IO packets: request bytes, reply decoding, the register image and
// the format-error lines of malformed replies.

#include "protocol/actuator_protocol.h"
#include "protocol/orx_rmaio.h"

#include <QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include <unistd.h>

using NS_ORX::NS_RMA::RMAIO_Orx2Pc;
using NS_ORX::NS_RMA::RMAIO_Pc2Orx;
namespace RMA_Addr = NS_ORX::NS_RMA::RMA_Addr;

namespace {

// Angle factor between records and registers. A position of K goes out as 1.0f, bytes 00 00 80 3F,
// and 1.0f in a reply comes back as K. Currents, torques and gains are not scaled.
constexpr float K = 57.29578f;

// Spaces are free, so bytes can be grouped by field. Bytes stay in the order written, and as
// registers are little-endian, 1.0f (0x3F800000) is written 0000803F.
QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The format errors are C-library prints to standard output; the test swaps
// file descriptor 1 for a temporary file around the call that prints.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Flushed before the switch; text still in the C buffer would otherwise land in the
        // capture.
        std::fflush(stdout);
        file_ = std::tmpfile();
        // The duplicate keeps the real output reachable; finish() needs it to restore descriptor
        // 1.
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    // A failing QCOMPARE returns from the test at once. The destructor then restores standard
    // output, so that the failure report and later tests remain visible.
    ~StdoutCapture() { finish(); }

    // Ends the capture and returns its text. It may be called again: file_ is null after the first
    // call and the kept text is returned, which also makes the destructor harmless after an
    // explicit call.
    QByteArray finish()
    {
        if (!file_)
            return text_;
        // This flush must come before descriptor 1 is restored, or prints still buffered would go
        // to the real output and be missing from the capture.
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        // Descriptor 1 shared the file's position and left it at the end, so reading has to start
        // over from the beginning.
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            text_.append(buf, static_cast<int>(n));
        // Closing also deletes the file, as tmpfile() promises.
        std::fclose(file_);
        file_ = nullptr;
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    QByteArray text_;
};

// The test log shares standard output; only the parser's own prints count.
QByteArray without_debug_lines(QByteArray const& text)
{
    // Works line by line and puts the line break back, so "QDEBUG : ...\nBody error, 9\n" becomes
    // "Body error, 9\n". Blank lines are dropped too, so a comparison cannot notice an extra one.
    QByteArray kept;
    for (QByteArray const& line : text.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("QDEBUG"))
            kept += line + '\n';
    }
    return kept;
}

using RegMap = std::map<int, quint32>;

// Parses `datagram` through a fresh record; returns what was printed.
QByteArray parse_datagram(QByteArray const& datagram, RMAIO_Orx2Pc& reply, bool* complete = nullptr)
{
    // The copy is cut to the record's buffer, while parse() is told the full length; it is parse()
    // that has to refuse what does not fit.
    int const n = std::min<int>(datagram.size(), sizeof reply.recv_data);
    std::memcpy(reply.recv_data, datagram.constData(), static_cast<size_t>(n));
    StdoutCapture capture;
    bool const result = reply.parse(static_cast<quint16>(datagram.size()));
    if (complete)
        *complete = result;
    // The capture ends before the caller compares anything, so a failure report goes to the real
    // output. The registers and marks stay in `reply` for the caller.
    return without_debug_lines(capture.finish());
}

// Compares the register image and the marks of carried registers: exactly
// the registers of `expected` are marked, with their values; all others 0.
QString first_difference(RMAIO_Orx2Pc const& reply, RegMap const& expected)
{
    // Walks the whole register range, 0 to 2047, so a value stored at a wrong address is found as
    // well. An empty result means that nothing differs.
    for (int r = 0; r < 2048; ++r) {
        auto const it = expected.find(r);
        // The mark is compared before the value because a register that was carried with the value
        // 0 looks the same as one that was not carried.
        if (reply.stored.test(static_cast<size_t>(r)) != (it != expected.end()))
            return QStringLiteral("register %1 is %2 as carried")
                .arg(r)
                .arg(reply.stored.test(size_t(r)) ? "marked" : "not marked");
        const quint32 want = it == expected.end() ? 0u : it->second;
        if (reply.regs[r] != want)
            return QStringLiteral("register %1 is 0x%2, expected 0x%3")
                .arg(r)
                .arg(reply.regs[r], 8, 16, QLatin1Char('0'))
                .arg(want, 8, 16, QLatin1Char('0'));
    }
    return QString();
}

using TxSetup = std::function<void(ActuatorProtocol::ActuatorTxData&)>;

} // namespace

// Needed to put these types into test tables. RegMap and TxSetup go in by their aliases; the comma
// in std::map<int, quint32> would split the macro's argument.
Q_DECLARE_METATYPE(ActuatorProtocol::TxFun)
Q_DECLARE_METATYPE(ActuatorProtocol::RxFun)
Q_DECLARE_METATYPE(TxSetup)
Q_DECLARE_METATYPE(RegMap)

class TestProtocolRmaio : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs a slot with its table by name: it calls X_data() first and then X() once per
    // row. Renaming one without the other leaves QFETCH without data.
    void request_bytes_data();
    void request_bytes();
    void head_fields_are_cut_to_width();
    void body_heads_and_keys();
    void builder_refuses_bad_bodies();
    void firmware_address();
    void pass_through_builders();
    void parse_data();
    void parse();
    void parse_oversized_length();
    void parse_starts_from_clean_image();
    void reply_get_rt();
    void reply_get_rt_damaged_data();
    void reply_get_rt_damaged();
    void reply_get_err();
    void reply_get_pidPD_imm();
    void reply_malformed_decodes_nothing_data();
    void reply_malformed_decodes_nothing();
    void reply_accepted_data();
    void reply_accepted();
    void refused_reply_reaches_no_handler();
    void ntc_tables();
    void dumps();
    void registry_round_trip();
};

// Expected packets of the register requests. Each starts with a four-byte packet head, followed by
// bodies of a two-byte little-endian head and, for writes, the register words. The body head is
// register * 32 + (count - 1) * 4 + kind, with kind 0 for a read, 1 for a write without feedback
// and 2 for a write with feedback.
void TestProtocolRmaio::request_bytes_data()
{
    QTest::addColumn<ActuatorProtocol::TxFun>("builder");
    QTest::addColumn<TxSetup>("setup");
    QTest::addColumn<QByteArray>("expected");

    // For requests that take nothing from the record.
    const TxSetup none = [](ActuatorProtocol::ActuatorTxData&) {};

    // Two reads in one packet: 2C 83 is 0x832C, four registers from 1049, and 48 87 is 0x8748,
    // three from 1082.
    QTest::addRow("get_rt") << &ActuatorProtocol::tx_rmaio_get_rt << none << hex("00 10 00 00 2C 83 48 87");
    QTest::addRow("get_err") << &ActuatorProtocol::tx_rmaio_get_err << none << hex("00 10 00 00 5C 86");
    QTest::addRow("get_pidPD_imm") << &ActuatorProtocol::tx_rmaio_get_pidPD_imm << none << hex("00 10 00 00 B0 84");
    // One body writes all five gains: 0x84B2 is register 1061, count 5, kind 2. The order of the
    // words is the order of the registers, so it must not change.
    QTest::addRow("set_pidPD_imm") << &ActuatorProtocol::tx_rmaio_set_pidPD_imm
                                   << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
                                          d.control_position_kp_imm = 1.0f;
                                          d.control_velocity_kp_imm = 2.0f;
                                          d.control_velocity_ki_imm = 0.5f;
                                          d.control_PD_kp_imm = -1.0f;
                                          d.control_PD_kd_imm = 4.0f;
                                      })
                                   << hex("00 10 00 00 B2 84 0000803F 00000040 0000003F 000080BF 00008040");
    // The second byte is 90 and not 10 in the writes without feedback: 0x80 sets no_response on
    // top of 0x10, the wait value 2. The word is sent as an integer, 0x0000F002 as 02 F0 00 00.
    QTest::addRow("set_ctrl_word 0xF002")
        << &ActuatorProtocol::tx_rmaio_set_ctrl_word
        << TxSetup([](ActuatorProtocol::ActuatorTxData& d) { d.rmaio_ctrl_word = 0xF002; })
        << hex("00 90 00 00 21 80 02 F0 00 00");
    QTest::addRow("set_ctrl_mode 5") << &ActuatorProtocol::tx_rmaio_set_ctrl_mode
                                     << TxSetup([](ActuatorProtocol::ActuatorTxData& d) { d.rmaio_ctrl_mode = 5; })
                                     << hex("00 90 00 00 01 80 05 00 00 00");
    // The highest and the lowest bit together show that the word is neither cut to 16 bits nor
    // passed through a float, which could not hold it exactly.
    QTest::addRow("set_ctrl_word all bits")
        << &ActuatorProtocol::tx_rmaio_set_ctrl_word
        << TxSetup([](ActuatorProtocol::ActuatorTxData& d) { d.rmaio_ctrl_word = 0x80000001u; })
        << hex("00 90 00 00 21 80 01 00 00 80");
    // Three registers that do not follow one another (1034, 1038, 1039) need a body each. Position
    // and velocity are divided by K, the current is not.
    QTest::addRow("set_pffvffc") << &ActuatorProtocol::tx_rmaio_set_pffvffc
                                 << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
                                        d.position = 57.29578f;
                                        d.velocity_ff = 2.0f * K;
                                        d.current_ff = 1.5f;
                                    })
                                 << hex("00 90 00 00 41 81 0000803F C1 81 00000040 E1 81 0000C03F");
    // A negative velocity keeps its sign through the conversion: -K goes out as -1.0f, 00 00 80
    // BF.
    QTest::addRow("set_vffc") << &ActuatorProtocol::tx_rmaio_set_vffc
                              << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
                                     d.velocity = -K;
                                     d.current_ff = 0.25f;
                                 })
                              << hex("00 90 00 00 61 81 000080BF E1 81 0000803E");
    QTest::addRow("set_c 1.0") << &ActuatorProtocol::tx_rmaio_set_c
                               << TxSetup([](ActuatorProtocol::ActuatorTxData& d) { d.current = 1.0f; })
                               << hex("00 90 00 00 81 81 00 00 80 3F");
    // The torque forms write register 1040 (01 82) where the current forms write 1039 (E1 81). A
    // mix-up would have the actuator read a torque as a current.
    QTest::addRow("set_pvfft") << &ActuatorProtocol::tx_rmaio_set_pvfft
                               << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
                                      d.position = 0.5f * K;
                                      d.velocity = 4.0f * K;
                                      d.torque_ff = 3.0f;
                                  })
                               << hex("00 90 00 00 41 81 0000003F 61 81 00008040 01 82 00004040");
    // A zero position is still sent. Leaving the body out would keep the actuator at its former
    // target.
    QTest::addRow("set_pffvfft") << &ActuatorProtocol::tx_rmaio_set_pffvfft
                                 << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
                                        d.position = 0.0f;
                                        d.velocity_ff = K;
                                        d.torque_ff = -2.0f;
                                    })
                                 << hex("00 90 00 00 41 81 00000000 C1 81 0000803F 01 82 000000C0");
    QTest::addRow("set_vfft") << &ActuatorProtocol::tx_rmaio_set_vfft
                              << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
                                     d.velocity = 2.0f * K;
                                     d.torque_ff = 0.5f;
                                 })
                              << hex("00 90 00 00 61 81 00000040 01 82 0000003F");
    // The plain torque goes to register 1037 (A1 81), not to 1040, which takes the torque
    // feed-forward.
    QTest::addRow("set_t") << &ActuatorProtocol::tx_rmaio_set_t
                           << TxSetup([](ActuatorProtocol::ActuatorTxData& d) { d.torque = -0.5f; })
                           << hex("00 90 00 00 A1 81 000000BF");
    // Fields a request does not read leave its packet untouched.
    QTest::addRow("set_c ignores others")
        << &ActuatorProtocol::tx_rmaio_set_c << TxSetup([](ActuatorProtocol::ActuatorTxData& d) {
               d.position = 90.0f;
               d.torque = 7.0f;
               d.current = -1.0f;
           })
        << hex("00 90 00 00 81 81 00 00 80 BF");
}

// Calls the builder directly, without the dispatcher, so a failure here lies in the packet and not
// in the routing.
void TestProtocolRmaio::request_bytes()
{
    QFETCH(ActuatorProtocol::TxFun, builder);
    QFETCH(TxSetup, setup);
    QFETCH(QByteArray, expected);

    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::TxProtocol entry;
    // The builder must replace old content; appended bytes would show up behind "stale".
    entry.data = QByteArray("stale");
    setup(entry.tx_data);
    QVERIFY((proto.*builder)(entry));
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(entry.data.toHex(' '), expected.toHex(' '));
}

// Values too large for their field must lose the upper bits and not spill into the neighbouring
// field.
void TestProtocolRmaio::head_fields_are_cut_to_width()
{
    RMAIO_Pc2Orx packet;
    // version 0x1F -> 0xF, type 0x12 -> 2, encrypt 0xF -> 7, wait 0xA -> 2,
    // direct_write 3 -> 1, no_response 2 -> 0.
    packet.generate_head(0x1F, 0x12, 0x0F, 0x0A, 3, 2, 0x1234);
    QCOMPARE(packet.send_len, quint16(4));
    QCOMPARE(QByteArray(reinterpret_cast<char const*>(packet.send_data), 4).toHex(' '), QByteArray("2f 57 34 12"));

    // generate_head() may be called again on the same packet; it overwrites the old head.
    packet.generate_head(0, 0, 0, 2, 0, 1, 0);
    QCOMPARE(QByteArray(reinterpret_cast<char const*>(packet.send_data), 4).toHex(' '), QByteArray("00 90 00 00"));
}

// Checks the body head arithmetic on both sides: as the builder writes it and as the parser's
// helpers compute it for comparison with a reply.
void TestProtocolRmaio::body_heads_and_keys()
{
    RMAIO_Pc2Orx packet;
    packet.generate_head(0, 0, 0, 2, 0, 0, 0);
    QVERIFY(packet.add_read(1082, 3));
    QVERIFY(packet.add_read(1074, 8));
    const quint32 words[2] = {0x11223344u, 0xAABBCCDDu};
    // Two words from register 1061: 1061 * 32 = 0x84A0, plus 4 for the count and 2 for the kind,
    // gives 0x84A6, sent as A6 84.
    QVERIFY(packet.add_write_feedback(1061, words, 2));
    // Packet head, two read heads, then a write head with two words: 18 bytes. A read body adds
    // its head and no data.
    QCOMPARE(packet.send_len, quint16(4 + 2 + 2 + 2 + 8));
    QCOMPARE(QByteArray(reinterpret_cast<char const*>(packet.send_data), packet.send_len).toHex(' '),
             hex("00 10 00 00 48 87 5C 86 A6 84 44 33 22 11 DD CC BB AA").toHex(' '));

    // 1049 * 32 = 0x8320, plus (4 - 1) * 4 = 0x0C, gives 0x832C. These values, low byte first, are
    // the keys by which the dispatcher finds register replies.
    QCOMPARE(RMAIO_Orx2Pc::get_read_body_head(1049, 4), quint16(0x832C));
    QCOMPARE(RMAIO_Orx2Pc::get_read_body_head(1074, 8), quint16(0x865C));
    QCOMPARE(RMAIO_Orx2Pc::get_read_body_head(1061, 5), quint16(0x84B0));
    // The acknowledgement head has no count: 0x84A0 + 2 = 0x84A2, although the request wrote five
    // registers with 0x84B2.
    QCOMPARE(RMAIO_Orx2Pc::get_write_feedback_body_head(1061), quint16(0x84A2));
}

// The add functions return false without touching the packet, so a caller who ignores the result
// sends a packet that is well formed but lacks that body.
void TestProtocolRmaio::builder_refuses_bad_bodies()
{
    RMAIO_Pc2Orx packet;
    packet.generate_head(0, 0, 0, 2, 0, 0, 0);
    const quint32 words[8] = {};
    // A body covers one to eight registers, as its head has three bits for count - 1.
    QVERIFY(!packet.add_read(1049, 0));
    QVERIFY(!packet.add_read(1049, 9));
    // The last register touched must not pass 2047: two from 2047 and eight from 2041 would both
    // end at 2048.
    QVERIFY(!packet.add_read(2047, 2));
    QVERIFY(!packet.add_write_only(2041, words, 8));
    QCOMPARE(packet.send_len, quint16(4));
    // The same limits from the inside: both bodies end exactly at register 2047.
    QVERIFY(packet.add_read(2047, 1));
    QVERIFY(packet.add_write_only(2040, words, 8));

    // Fill the packet to its 1400 bytes exactly, then one more body is refused.
    packet.generate_head(0, 0, 0, 2, 0, 1, 0);
    // One body of eight words takes 2 + 32 = 34 bytes, so 41 of them and the head make 1398. The
    // read that follows adds its two bytes and fills the packet to 1400. The new head has also
    // discarded the two bodies added before.
    for (int i = 0; i < 41; ++i)
        QVERIFY(packet.add_write_only(1024, words, 8));
    QCOMPARE(packet.send_len, quint16(4 + 41 * 34));
    QVERIFY(packet.add_read(0, 1));
    QCOMPARE(packet.send_len, quint16(1400));
    // Even the smallest body, a read of two bytes, no longer fits.
    QVERIFY(!packet.add_read(0, 1));
    QVERIFY(!packet.add_write_only(0, words, 1));
    QCOMPARE(packet.send_len, quint16(1400));
}

void TestProtocolRmaio::firmware_address()
{
    // The host is a static member shared by all protocol objects, so its value is kept and put
    // back for the tests that follow.
    const QString saved = ActuatorProtocol::rmaio_firmware_host;
    ActuatorProtocol::rmaio_firmware_host = QStringLiteral("files.example.invalid");
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    // Both builders must give the same address and differ only in the request they serve.
    // ota_version goes into the file name and has to be given without a leading "v", which the
    // builder adds.
    for (auto builder : {&ActuatorProtocol::tx_rmaio_ota_custom, &ActuatorProtocol::tx_rmaio_ota_driver_custom}) {
        ActuatorProtocol::TxProtocol entry;
        entry.tx_data.ota_version = QStringLiteral("3.1.7");
        QVERIFY((proto.*builder)(entry));
        QCOMPARE(entry.data, QByteArray("https://files.example.invalid/v3/orxv3_basic_v3.1.7.bin"));
    }
    ActuatorProtocol::rmaio_firmware_host = saved;
}

void TestProtocolRmaio::pass_through_builders()
{
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::TxProtocol entry;
    entry.data = QByteArray(1, '\0');
    // The bypass builder leaves the data as it finds it; udp_log relies on this to send its zero
    // byte.
    QVERIFY(proto.tx_bypass_fun(entry));
    QCOMPARE(entry.data, QByteArray(1, '\0'));

    // This builder, in contrast, has to clear the data, whatever an earlier use left in it.
    entry.data = QByteArray("left over");
    QVERIFY(proto.tx_rmaio_get_ctrl_config(entry));
    QVERIFY(entry.data.isEmpty());

    ActuatorProtocol::ActuatorRxData rx;
    // The reply-side bypass accepts the datagram without reading it. The handler learns that an
    // acknowledgement came, but not the status word in it.
    QVERIFY(proto.rx_bypass_fun(hex("00 10 00 00 A2 84 00 00 00 00"), rx));
    QCOMPARE(rx.position, 0.0f);
    QVERIFY(rx.error_words.isEmpty());
}

// Each row gives a datagram, the text parse() must print, the registers it must store and its
// result. In 20 83 01 02 03 04 the head means one register from 1049, and the word reads
// 0x04030201.
void TestProtocolRmaio::parse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<RegMap>("regs");
    QTest::addColumn<bool>("complete");

    // A head without bodies is complete; whether the expected registers are there is for the reply
    // functions to judge.
    QTest::addRow("head only") << hex("00 10 00 00") << QByteArray() << RegMap{} << true;
    QTest::addRow("cnt not examined") << hex("00 10 FF FF 20 83 01 02 03 04") << QByteArray()
                                      << RegMap{{1049, 0x04030201u}} << true;
    QTest::addRow("empty") << QByteArray() << QByteArray("Head error, 0\n") << RegMap{} << false;
    QTest::addRow("three bytes") << hex("00 10 00") << QByteArray("Head error, 3\n") << RegMap{} << false;
    // The head is checked before any body: the version is the low half of the first byte, the type
    // its high half, and encrypt the low three bits of the second byte. The good body behind the
    // wrong head must not be stored.
    QTest::addRow("version") << hex("03 10 00 00 20 83 01 02 03 04") << QByteArray("version error, 3\n") << RegMap{}
                             << false;
    QTest::addRow("type") << hex("20 10 00 00 20 83 01 02 03 04") << QByteArray("type error, 2\n") << RegMap{} << false;
    QTest::addRow("encrypt") << hex("00 15 00 00 20 83 01 02 03 04") << QByteArray("encrypt error, 5\n") << RegMap{}
                             << false;
    // The top bit of the second byte gives a warning only; the body is still stored and the parse
    // completes.
    QTest::addRow("atomic warning") << hex("00 80 00 00 20 83 01 02 03 04") << QByteArray("atomic_warning!\n")
                                    << RegMap{{1049, 0x04030201u}} << true;
    QTest::addRow("read of rt") << hex("00 10 00 00 2C 83 0000803F 000000C0 0000C03F 0000803E"
                                       " 48 87 00002042 00005E42 00004042")
                                << QByteArray() << RegMap{{1049, 0x3F800000u}, {1050, 0xC0000000u}, {1051, 0x3FC00000u},
                                                          {1052, 0x3E800000u}, {1082, 0x42200000u}, {1083, 0x425E0000u},
                                                          {1084, 0x42400000u}}
                                << true;
    // A single byte is too short for another body head. The parse reports failure, but the
    // complete body before it stays stored, unlike in the malformed cases further down. Callers
    // must therefore heed the result and not just the marks. The printed number is the full
    // length, 11.
    QTest::addRow("one byte over") << hex("00 10 00 00 20 83 01 02 03 04 FF") << QByteArray("Body error, 11\n")
                                   << RegMap{{1049, 0x04030201u}} << false;
    // An acknowledgement takes six bytes, a head and a status word. The status must be skipped and
    // not stored: register 1061 stays unmarked, and the read behind it is found at the right
    // offset.
    QTest::addRow("ack then read") << hex("00 10 00 00 A2 84 F0 FF FF FF 20 83 01 02 03 04") << QByteArray()
                                   << RegMap{{1049, 0x04030201u}} << true;
    QTest::addRow("write-only ack") << hex("00 10 00 00 21 80 00 00 00 00") << QByteArray() << RegMap{} << true;
    // 0xFFE0 is 2047 * 32, the highest register with a count of one.
    QTest::addRow("last register") << hex("00 10 00 00 E0 FF 0A 0B 0C 0D") << QByteArray()
                                   << RegMap{{2047, 0x0D0C0B0Au}} << true;
    // 0xFF1C starts at register 2040 with a count of eight and so ends exactly at 2047.
    QTest::addRow("eight up to last register")
        << hex("00 10 00 00 1C FF 01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000")
        << QByteArray()
        << RegMap{{2040, 1}, {2041, 2}, {2042, 3}, {2043, 4}, {2044, 5}, {2045, 6}, {2046, 7}, {2047, 8}} << true;

    // Malformed bodies: nothing of the datagram is stored.
    QTest::addRow("truncated word") << hex("00 10 00 00 20 83 01 02 03") << QByteArray("Body error, 9\n") << RegMap{}
                                    << false;
    QTest::addRow("body past end") << hex("00 10 00 00 2C 83 0000803F 0000") << QByteArray("Body error, 12\n")
                                   << RegMap{} << false;
    // The first body is complete, yet it is dropped along with the second, which lacks two bytes.
    // A caller never gets half of a reply that was cut off.
    QTest::addRow("second body past end") << hex("00 10 00 00 2C 83 0000803F 000000C0 0000C03F 0000803E"
                                                 " 48 87 00002042 00005E42 0000")
                                          << QByteArray("Body error, 34\n") << RegMap{} << false;
    QTest::addRow("body head only") << hex("00 10 00 00 20 83") << QByteArray("Body error, 6\n") << RegMap{} << false;
    // 0xFFE4 asks for two registers from 2047. All the bytes are there, so it is the register
    // range and not the length that refuses it.
    QTest::addRow("past register 2047") << hex("00 10 00 00 E4 FF 01000000 02000000") << QByteArray("Body error, 14\n")
                                        << RegMap{} << false;
    // 0xFF3C is eight registers from 2041, one too many.
    QTest::addRow("eight past register 2047")
        << hex("00 10 00 00 3C FF 01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000")
        << QByteArray("Body error, 38\n") << RegMap{} << false;
    // A write acknowledgement cut short carries no value: it alone is
    // dropped, the read bodies before it stand and the parse completes.
    QTest::addRow("ack status truncated") << hex("00 10 00 00 A2 84 00 00") << QByteArray() << RegMap{} << true;
    QTest::addRow("read then ack status truncated")
        << hex("00 10 00 00 20 83 01 02 03 04 A2 84 00 00 00") << QByteArray() << RegMap{{1049, 0x04030201u}} << true;
    QTest::addRow("read then ack head only")
        << hex("00 10 00 00 20 83 01 02 03 04 A2 84") << QByteArray() << RegMap{{1049, 0x04030201u}} << true;
    // The good body before the bad one is discarded here as well; compare with the single byte too
    // many above.
    QTest::addRow("good body then bad") << hex("00 10 00 00 20 83 01 02 03 04 E4 FF 01000000")
                                        << QByteArray("Body error, 16\n") << RegMap{} << false;

    // The largest datagram the record holds: 227 single-register reads and
    // one eight-register read fill exactly 1400 bytes.
    QByteArray full = hex("00 10 00 00");
    RegMap full_regs;
    // Each body is six bytes, 227 * 6 = 1362; with the packet head of 4 and the last body of 34
    // that makes 1400. Register r holds the value r, so a shifted store is noticed, and register 0
    // is carried with the value 0, which only its mark can show.
    for (int r = 0; r < 227; ++r) {
        // A count of one adds nothing to the head, so the register number alone is shifted.
        const quint16 head = static_cast<quint16>(r << 5);
        full.append(static_cast<char>(head & 0xFF)).append(static_cast<char>(head >> 8));
        full.append(static_cast<char>(r & 0xFF)).append(static_cast<char>(r >> 8)).append(2, '\0');
        full_regs[r] = static_cast<quint32>(r);
    }
    full.append(hex("1C 7D")); // read of 8 from 1000
    for (int k = 0; k < 8; ++k) {
        full.append(static_cast<char>(0xA0 + k)).append(3, '\0');
        full_regs[1000 + k] = 0xA0u + static_cast<quint32>(k);
    }
    QCOMPARE(full.size(), 1400);
    QTest::addRow("exactly 1400 bytes") << full << QByteArray() << full_regs << true;
}

void TestProtocolRmaio::parse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, printed);
    QFETCH(RegMap, regs);
    QFETCH(bool, complete);

    RMAIO_Orx2Pc reply;
    // Starts as the opposite of the expected result, so a result that was never written cannot
    // pass.
    bool result = !complete;
    QCOMPARE(parse_datagram(datagram, reply, &result), printed);
    QCOMPARE(result, complete);
    // The length is kept for refused datagrams too, print() depends on it.
    QCOMPARE(reply.recv_len, quint16(datagram.size()));
    const QString diff = first_difference(reply, regs);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestProtocolRmaio::parse_oversized_length()
{
    // A length beyond the record's buffer is refused by its length; nothing
    // past the 1400 bytes is read and nothing stored.
    RMAIO_Orx2Pc reply;
    QByteArray datagram = hex("00 10 00 00");
    // Filled with valid bodies, so that a parser that merely clipped the length would store
    // register 1049 and be caught.
    while (datagram.size() < 1400)
        datagram.append(hex("20 83 01 02 03 04"));
    datagram.truncate(1400);
    std::memcpy(reply.recv_data, datagram.constData(), 1400);
    StdoutCapture capture;
    QVERIFY(!reply.parse(1401));
    QCOMPARE(capture.finish(), QByteArray("Head error, 1401\n"));
    QVERIFY(first_difference(reply, {}).isEmpty());
}

// Uses one record for three datagrams. Registers 1050 to 1052 from the first must be gone after
// the second, and a wrong version must clear the image too, though no body is looked at.
void TestProtocolRmaio::parse_starts_from_clean_image()
{
    RMAIO_Orx2Pc reply;
    parse_datagram(hex("00 10 00 00 2C 83 01000000 02000000 03000000 04000000"), reply);
    QCOMPARE(reply.regs[1049], 1u);
    // A second datagram through the same record must not show the first one's
    // registers, whether it is well formed or refused.
    parse_datagram(hex("00 10 00 00 20 83 09 00 00 00"), reply);
    QVERIFY(first_difference(reply, {{1049, 9u}}).isEmpty());
    parse_datagram(hex("01 10 00 00"), reply);
    QVERIFY(first_difference(reply, {}).isEmpty());
}

void TestProtocolRmaio::reply_get_rt()
{
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::ActuatorRxData rx;
    const QByteArray reply = hex("00 10 00 00 2C 83 0000803F 000000C0 0000C03F 0000803E"
                                 " 48 87 00002042 00005E42 00004042");
    // Position and velocity are multiplied by K on the way in, 1.0f to K and -2.0f to -2K.
    // Current, torque, temperatures and bus voltage are taken over as they are.
    QVERIFY(proto.rx_rmaio_get_rt(reply, rx));
    QCOMPARE(rx.position, 57.29578f);
    QCOMPARE(rx.velocity, -2.0f * K);
    QCOMPARE(rx.current, 1.5f);
    QCOMPARE(rx.torque, 0.25f);
    QCOMPARE(rx.mos_temperature, 40.0f);
    QCOMPARE(rx.armature_temperature, 55.5f);
    QCOMPARE(rx.vbus, 48.0f);
    // Fields that this reply does not carry keep their defaults.
    QVERIFY(rx.error_words.isEmpty());
    QCOMPARE(rx.control_position_kp_imm, 0.0f);
}

// Each of the seven registers of the read-out, with a word that is no
// measurement: the read-out is refused whole (a finite control passes).
void TestProtocolRmaio::reply_get_rt_damaged_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    // Besides NaN and the infinities, finite values near the float limit must be refused, in the
    // unscaled registers as well. -2.5 is the control: it shows that the patched datagram passes
    // when the value is plausible.
    const struct
    {
        char const* name;
        char const* bytes; // little-endian
        bool accepted;
    } values[] = {
        {"NaN", "0000C07F", false},       {"+inf", "0000807F", false},   {"-inf", "000080FF", false},
        {"float max", "FFFF7F7F", false}, {"3.4e38", "9EC97F7F", false}, {"-2.5", "000020C0", true},
    };
    for (int word = 0; word < 7; ++word) {
        for (auto const& v : values)
            QTest::addRow("register %d %s", word, v.name) << word << hex(v.bytes) << v.accepted;
    }
}

void TestProtocolRmaio::reply_get_rt_damaged()
{
    QFETCH(int, word);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    // Position, velocity, current, torque; then temperatures and bus voltage.
    QByteArray reply = hex("00 10 00 00 2C 83 0000803F 000000C0 0000C03F 0000803E"
                           " 48 87 00002042 00005E42 00004042");
    // Words 0 to 3 start behind the packet head and the first body head, at 6 + 4 * word. Words 4
    // to 6 also have to step over those 16 bytes and the second body head: word 4 is at 24 and
    // word 6 at 32.
    int const offset = word < 4 ? 6 + 4 * word : 6 + 16 + 2 + 4 * (word - 4);
    // Four bytes replace four, so the datagram stays well formed and only the value is wrong.
    reply.replace(offset, 4, bytes);
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::ActuatorRxData rx;
    if (!accepted)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("rmaio_get_rt reply refused: a register reads"));
    QCOMPARE(proto.rx_rmaio_get_rt(reply, rx), accepted);
    // Damage in the last register must leave the first fields untouched too, so the values are
    // checked before any of them is written to the record.
    if (!accepted) {
        QCOMPARE(rx.position, 0.0f);
        QCOMPARE(rx.vbus, 0.0f);
    }
}

// The eight words are read as signed numbers: 00000080 is INT32_MIN and FFFFFFFF is -1. Zero words
// are kept, so a word's index tells its register.
void TestProtocolRmaio::reply_get_err()
{
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::ActuatorRxData rx;
    const QByteArray reply = hex("00 10 00 00 5C 86 01000000 00000080 FFFFFFFF 00000000"
                                 " 10000000 00010000 00000100 78563412");
    QVERIFY(proto.rx_rmaio_get_err(reply, rx));
    QVector<qint32> const expected = {1, INT32_MIN, -1, 0, 0x10, 0x100, 0x10000, 0x12345678};
    QCOMPARE(rx.error_words, expected);
    // One text per word, the zero words included, so both lists can be walked with the same index.
    QCOMPARE(rx.error_texts.size(), 8);
}

void TestProtocolRmaio::reply_get_pidPD_imm()
{
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::ActuatorRxData rx;
    QVERIFY(proto.rx_rmaio_get_pidPD_imm(hex("00 10 00 00 B0 84 0000803F 00000040 0000003F 000080BF 00008040"), rx));
    // Gains pass unchanged, no angle conversion.
    QCOMPARE(rx.control_position_kp_imm, 1.0f);
    QCOMPARE(rx.control_velocity_kp_imm, 2.0f);
    QCOMPARE(rx.control_velocity_ki_imm, 0.5f);
    QCOMPARE(rx.control_PD_kp_imm, -1.0f);
    QCOMPARE(rx.control_PD_kd_imm, 4.0f);
    QCOMPARE(rx.position, 0.0f);
}

// Two kinds of refusal: datagrams that parse() rejects, which print a line, and well-formed ones
// that lack a needed register, where nothing is printed and only the marks of carried registers
// reveal the gap.
void TestProtocolRmaio::reply_malformed_decodes_nothing_data()
{
    QTest::addColumn<ActuatorProtocol::RxFun>("parser");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("printed");

    const ActuatorProtocol::RxFun rt = &ActuatorProtocol::rx_rmaio_get_rt;
    const ActuatorProtocol::RxFun err = &ActuatorProtocol::rx_rmaio_get_err;
    const ActuatorProtocol::RxFun gains = &ActuatorProtocol::rx_rmaio_get_pidPD_imm;

    // 36 bytes: packet head, a body with four words and a body with three. The first rows are
    // small changes to it.
    const QByteArray good = hex("00 10 00 00 2C 83 0000803F 000000C0 0000C03F 0000803E"
                                " 48 87 00002042 00005E42 00004042");
    QTest::addRow("rt truncated") << rt << good.left(good.size() - 1)
                                  << QByteArray("Body error, ") + QByteArray::number(good.size() - 1) + "\n";
    QTest::addRow("rt one byte over") << rt << good + hex("00")
                                      << QByteArray("Body error, ") + QByteArray::number(good.size() + 1) + "\n";
    QTest::addRow("rt wrong version") << rt << QByteArray(good).replace(0, 1, "\x01")
                                      << QByteArray("version error, 1\n");
    QTest::addRow("rt wrong type") << rt << QByteArray(good).replace(0, 1, "\x10") << QByteArray("type error, 1\n");
    // 0x17 keeps the wait bits of 0x10 and sets encrypt to 7.
    QTest::addRow("rt wrong encrypt") << rt << QByteArray(good).replace(1, 1, "\x17")
                                      << QByteArray("encrypt error, 7\n");
    QByteArray oversized = good;
    oversized.append(QByteArray(2000 - good.size(), '\0'));
    QTest::addRow("rt oversized") << rt << oversized << QByteArray("Head error, 2000\n");
    // Beyond what a 16-bit length can say: still refused, never wrapped to
    // a small length that would let part of it through.
    QByteArray huge = good;
    huge.append(QByteArray(70000 - good.size(), '\0'));
    // The length is held at 65535 before it is passed on as a 16-bit number, and that is the value
    // printed.
    QTest::addRow("rt beyond 64 KiB") << rt << huge << QByteArray("Head error, 65535\n");
    QByteArray wrapped = good;
    // 65540 bytes would wrap to 4, which is the length of a packet head alone and would parse as
    // complete.
    wrapped.append(QByteArray(65536 + 4 - good.size(), '\0'));
    QTest::addRow("rt length wraps to 4") << rt << wrapped << QByteArray("Head error, 65535\n");
    // Well formed, but without the temperature body: 0 degrees and 0 V
    // would be charted as measured.
    QTest::addRow("rt without 1082 body") << rt << good.left(22) << QByteArray();
    QTest::addRow("rt without 1049 body") << rt << hex("00 10 00 00 48 87 00002042 00005E42 00004042") << QByteArray();
    // 28 83 asks for three registers, so 1052, the torque, is missing although the body itself is
    // valid.
    QTest::addRow("rt 1049 body of 3") << rt
                                       << hex("00 10 00 00 28 83 0000803F 000000C0 0000C03F"
                                              " 48 87 00002042 00005E42 00004042")
                                       << QByteArray();

    // "No error" must never stand for a reply that said nothing.
    const QByteArray words = hex("01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000");
    QTest::addRow("err version error") << err << hex("01 10 00 00 5C 86") + words << QByteArray("version error, 1\n");
    QTest::addRow("err body head only") << err << hex("00 10 00 00 5C 86") << QByteArray("Body error, 6\n");
    // 58 86 has a count of seven. One missing error word is enough to refuse the reply.
    QTest::addRow("err seven words") << err << hex("00 10 00 00 58 86") + words.left(28) << QByteArray();
    QTest::addRow("err truncated") << err << hex("00 10 00 00 5C 86") + words.left(31)
                                   << QByteArray("Body error, 37\n");

    const QByteArray gain_words = hex("0000803F 00000040 0000003F 000080BF 00008040");
    QTest::addRow("gains truncated") << gains << hex("00 10 00 00 B0 84") + gain_words.left(16)
                                     << QByteArray("Body error, 22\n");
    QTest::addRow("gains wrong type") << gains << hex("40 10 00 00 B0 84") + gain_words
                                      << QByteArray("type error, 4\n");
    // AC 84 is a read of four registers, so the fifth gain is missing.
    QTest::addRow("gains four registers") << gains << hex("00 10 00 00 AC 84") + gain_words.left(16) << QByteArray();
    // B2 84 starts at the same register as the gains, but its kind is a write acknowledgement. The
    // word behind it is a status and must not be taken for a gain.
    QTest::addRow("gains write ack only") << gains << hex("00 10 00 00 B2 84 00 00 00 00") << QByteArray();
}

void TestProtocolRmaio::reply_malformed_decodes_nothing()
{
    QFETCH(ActuatorProtocol::RxFun, parser);
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, printed);

    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::ActuatorRxData rx;
    // Every refusal also has to leave one debug line that names the reply; the test fails if it
    // does not come.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^rmaio_\\w+ reply refused: "));
    StdoutCapture capture;
    // The result is kept and checked later, so that standard output is restored before a failing
    // check has to print.
    bool const ok = (proto.*parser)(datagram, rx);
    QCOMPARE(without_debug_lines(capture.finish()), printed);
    QVERIFY(!ok); // refused: the handler never sees the zeroed image
}

// Replies that are unusual but complete. Registers are found by number, so the bodies may come in
// either order and an acknowledgement may stand between them or be cut off at the end.
void TestProtocolRmaio::reply_accepted_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("printed");

    const QByteArray pvct = hex("2C 83 0000803F 000000C0 0000C03F 0000803E");
    const QByteArray temps = hex("48 87 00002042 00005E42 00004042");
    QTest::addRow("plain") << hex("00 10 00 00") + pvct + temps << QByteArray();
    QTest::addRow("atomic warning") << hex("00 80 00 00") + pvct + temps << QByteArray("atomic_warning!\n");
    QTest::addRow("bodies swapped") << hex("00 10 00 00") + temps + pvct << QByteArray();
    QTest::addRow("write ack between") << hex("00 10 00 00") + pvct + hex("A2 84 00 00 00 00") + temps << QByteArray();
    QTest::addRow("truncated write ack after")
        << hex("00 10 00 00") + pvct + temps + hex("A2 84 00 00") << QByteArray();
}

void TestProtocolRmaio::reply_accepted()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, printed);

    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    ActuatorProtocol::ActuatorRxData rx;
    StdoutCapture capture;
    bool const ok = proto.rx_rmaio_get_rt(datagram, rx);
    QCOMPARE(without_debug_lines(capture.finish()), printed);
    QVERIFY(ok);
    // All rows carry the same values, so one set of expectations serves them all.
    QCOMPARE(rx.position, K);
    QCOMPARE(rx.velocity, -2.0f * K);
    QCOMPARE(rx.current, 1.5f);
    QCOMPARE(rx.torque, 0.25f);
    QCOMPARE(rx.mos_temperature, 40.0f);
    QCOMPARE(rx.armature_temperature, 55.5f);
    QCOMPARE(rx.vbus, 48.0f);
}

// Checks that the parsers' false result stops the dispatcher. Three refusals of different kinds
// are tried: a wrong version, a missing temperature body and gains cut off after two of five
// words.
void TestProtocolRmaio::refused_reply_reaches_no_handler()
{
    // Through the dispatcher: a "5C 86" reply with a version error must not
    // show "no error" for a third-generation actuator.
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    int handled = 0;
    for (char const* name : {"rmaio_get_rt", "rmaio_get_err", "rmaio_get_pidPD_imm"})
        QVERIFY(proto.register_rx_callback(QLatin1String(name),
                                           [&](ActuatorProtocol::ActuatorRxData const&) { ++handled; }));
    auto const type = ActuatorProtocol::Type::RMAIO;
    // Keeps the parser's error prints out of the test log; their text is checked in other tests.
    StdoutCapture capture;
    QVERIFY(!proto.rx(hex("01 10 00 00 5C 86 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"),
                      type, 1));
    QVERIFY(!proto.rx(hex("00 10 00 00 2C 83 0000803F 000000C0 0000C03F 0000803E"), type, 1));
    QVERIFY(!proto.rx(hex("00 10 00 00 B0 84 0000803F 00000040"), type, 1));
    capture.finish();
    QCOMPARE(handled, 0);
    // Eight zero words in a well-formed reply are a real "no error" and must arrive. This also
    // proves that the handlers were bound correctly, so the zero count above means something.
    QVERIFY(proto.rx(hex("00 10 00 00 5C 86 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"),
                     type, 1));
    QCOMPARE(handled, 1);
}

// Both tables hold consecutive register numbers, 101 to 115 and 81 to 95. A gap or a swapped pair
// would assign a parameter to the wrong register without any other sign.
void TestProtocolRmaio::ntc_tables()
{
    namespace P = RMA_Addr::actuator_sensor_params;
    QCOMPARE(int(std::size(P::mos_ntc_param)), 15);
    QCOMPARE(int(std::size(P::coil_ntc_param)), 15);
    for (int i = 0; i < 15; ++i) {
        QCOMPARE(P::mos_ntc_param[i], quint32(101 + i));
        QCOMPARE(P::coil_ntc_param[i], quint32(81 + i));
    }
}

void TestProtocolRmaio::dumps()
{
    RMAIO_Orx2Pc reply;
    // AA 84 is an acknowledgement from register 1061. Its status word is 0x000002F0, whose hex
    // digits from the lowest are 0, F and 2; the dump must name SUCCESS, PC NOT WRITE and ERROR in
    // this order.
    const QByteArray ack = hex("00 10 00 00 AA 84 F0 02 00 00");
    // The record is filled by hand because print() works on the raw bytes and the length and needs
    // no parse() before it.
    std::memcpy(reply.recv_data, ack.constData(), static_cast<size_t>(ack.size()));
    reply.recv_len = static_cast<quint16>(ack.size());
    StdoutCapture capture;
    reply.print();
    const QByteArray text = capture.finish();
    int const success = text.indexOf("SUCCESS");
    int const not_written = text.indexOf("PC NOT WRITE");
    int const error = text.indexOf("ERROR");
    // indexOf() gives -1 for a missing word, so the chain of comparisons checks presence and order
    // at once.
    QVERIFY2(success >= 0 && success < not_written && not_written < error, text.constData());

    // A length beyond the buffer dumps only what the buffer holds.
    reply.recv_len = 60000;
    // A new capture is begun only after the previous one has finished, so each one saves the real
    // output and not another capture's file.
    StdoutCapture again;
    reply.print();
    QVERIFY(again.finish().startsWith("RMAIO_Orx2Pc, 1400 bytes"));

    RMAIO_Pc2Orx packet;
    packet.generate_head(0, 0, 0, 2, 0, 0, 0);
    packet.add_read(1049, 4);
    StdoutCapture request;
    packet.print();
    // A request's dump shows the same bytes that are sent, so it can be compared with the tables
    // above.
    QVERIFY(request.finish().contains("00 10 00 00 2C 83"));
}

// Takes register packets the whole way, from a request name to the bytes at the route and from a
// datagram to the handler. The other tests mostly call builders and parsers directly and would
// miss a name tied to the wrong function.
void TestProtocolRmaio::registry_round_trip()
{
    ActuatorProtocol proto(QStringLiteral("1.0.0"));
    QByteArray sent;
    QVERIFY(proto.register_tx_callback(QStringLiteral("rmaio_set_c"), [&](QByteArray const& d) { sent = d; }));
    ActuatorProtocol::ActuatorTxData d;
    d.current = 1.0f;
    QVERIFY(proto.tx(QStringLiteral("rmaio_set_c"), d));
    QCOMPARE(sent.toHex(' '), hex("00 90 00 00 81 81 00 00 80 3F").toHex(' '));

    QVERIFY(proto.register_tx_callback(QStringLiteral("rmaio_get_rt"), [&](QByteArray const& d) { sent = d; }));
    QVERIFY(proto.tx(QStringLiteral("rmaio_get_rt")));
    QCOMPARE(sent.toHex(' '), hex("00 10 00 00 2C 83 48 87").toHex(' '));

    int handled = 0;
    ActuatorProtocol::ActuatorRxData got;
    // The record is copied, since the handler gets a reference to one that belongs to the call of
    // rx().
    QVERIFY(proto.register_rx_callback(QStringLiteral("rmaio_get_rt"), [&](ActuatorProtocol::ActuatorRxData const& r) {
        got = r;
        ++handled;
    }));
    QVERIFY(proto.register_rx_callback(QStringLiteral("rmaio_set_pidPD_imm"),
                                       [&](ActuatorProtocol::ActuatorRxData const&) { ++handled; }));
    const ActuatorProtocol::Type type = ActuatorProtocol::Type::RMAIO;
    const qint64 time = 123456789;
    QVERIFY(proto.rx(hex("00 10 00 00 2C 83 0000803F 00000000 00000000 00000000 48 87 00000000 00000000 00004042"),
                     type, time));
    // Register values of 0 are valid measurements: velocity, current, torque and both temperatures
    // are 0 here, and the reply is still accepted.
    QCOMPARE(handled, 1);
    QCOMPARE(got.position, K);
    QCOMPARE(got.vbus, 48.0f);
    QCOMPARE(got.time, time);
    // The acknowledgement carries no values, but its handler has to run so that the caller learns
    // of the write.
    QVERIFY(proto.rx(hex("00 10 00 00 A2 84 00 00 00 00"), type, time));
    QCOMPARE(handled, 2);
}

QTEST_GUILESS_MAIN(TestProtocolRmaio)
#include "tst_protocol_rmaio.moc"
