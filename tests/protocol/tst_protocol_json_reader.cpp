// The reader of outside JSON: repeated keys are resolved as Qt resolves them
// (the last member stands) before Qt parses, so Qt's leak on a repeated key
// is never reached; everything else reads as Qt reads it.

#include "protocol/actuator_protocol.h"
#include "common/json_reader.h"

#include <QtTest>

#include <malloc.h>

// Checks the JSON reader at two levels: json_without_repeated_keys, which rewrites the text, and
// read_json_document, which yields the parsed document. Qt Test runs the private slots and pairs
// each test with the slot of the same name plus _data, whose rows it fetches one at a time, so a
// renamed test needs its _data slot renamed too. The rows cover text to be rewritten, text that
// must read just as Qt reads it, and text that must be refused. The last test has no rows: it
// sends datagrams through ActuatorProtocol and measures the heap.
class TestJsonReader : public QObject
{
    Q_OBJECT

private slots:
    void repeated_keys_removed_data();
    void repeated_keys_removed();
    void same_document_as_qt_data();
    void same_document_as_qt();
    void unclosed_text_refused_data();
    void unclosed_text_refused();
    void raw_nul_in_string_refused_data();
    void raw_nul_in_string_refused();
    void flood_of_repeated_keys_does_not_grow_the_heap();
};

void TestJsonReader::repeated_keys_removed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // The second "a" sits in an inner object, so it repeats nothing and the text must come back
    // byte for byte, spaces included.
    QTest::addRow("none repeated") << QByteArray(R"({"a": [1], "b": {"a": 2}})")
                                   << QByteArray(R"({"a": [1], "b": {"a": 2}})");
    QTest::addRow("array value") << QByteArray(R"({"a":[1],"a":[2]})") << QByteArray(R"({"a":[2]})");
    QTest::addRow("object value") << QByteArray(R"({"a":{"x":1},"a":{"y":2}})") << QByteArray(R"({"a":{"y":2}})");
    // The dropped member takes its comma and the space after it along, and the survivor stays at
    // its own, later place: "b" now comes first.
    QTest::addRow("scalar value, other key between")
        << QByteArray(R"({"a": 1, "b": 2, "a": 3})") << QByteArray(R"({"b": 2, "a": 3})");
    QTest::addRow("three times") << QByteArray(R"({"a":1,"a":[2],"a":3})") << QByteArray(R"({"a":3})");
    QTest::addRow("spelled with an escape") << QByteArray(R"({"\u0061":[1],"a":[2]})") << QByteArray(R"({"a":[2]})");
    QTest::addRow("escaped quote in key")
        << QByteArray(R"({"a\"b":[1],"a\u0022b":[2]})") << QByteArray(R"({"a\u0022b":[2]})");
    QTest::addRow("inside a dropped member")
        << QByteArray(R"({"x":{"a":[1],"a":[2]},"x":{"b":1}})") << QByteArray(R"({"x":{"b":1}})");
    QTest::addRow("inside a kept member")
        << QByteArray(R"({"x":{"a":[1],"a":{"k":2}}})") << QByteArray(R"({"x":{"a":{"k":2}}})");
    QTest::addRow("objects in an array") << QByteArray(R"([{"a":1,"a":2},{"a":3}])")
                                         << QByteArray(R"([{"a":2},{"a":3}])");
    QTest::addRow("same key in two objects")
        << QByteArray(R"({"o":{"a":1},"a":2})") << QByteArray(R"({"o":{"a":1},"a":2})");
    // The string value holds text that looks like a member named "a". A scan that did not skip
    // strings whole, escaped quotes included, would find a false repeat here.
    QTest::addRow("key text inside a value")
        << QByteArray(R"({"s":"\"a\":1,","a":2})") << QByteArray(R"({"s":"\"a\":1,","a":2})");
    // The cut runs from the first key to just before the second, so the first member's indentation
    // stays and serves the survivor.
    QTest::addRow("indented") << QByteArray("{\n    \"a\": [\n        1\n    ],\n    \"a\": 2\n}\n")
                              << QByteArray("{\n    \"a\": 2\n}\n");
    QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":[1],\"a\":[2]}")
                                     << QByteArray("\xEF\xBB\xBF{\"a\":[2]}");
    // The three bytes are the UTF-8 form of U+65B9, the same character as the escape in the second
    // key.
    QTest::addRow("non-ASCII key") << QByteArray("{\"\xE6\x96\xB9\":[1],\"\\u65b9\":[2]}")
                                   << QByteArray("{\"\\u65b9\":[2]}");
}

void TestJsonReader::repeated_keys_removed()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QByteArray out;
    QVERIFY(json_without_repeated_keys(text, out));
    QCOMPARE(out, expected);
    QJsonParseError error{};
    // Reads the original text, not the rewritten one, so the reader has to do the removal itself.
    const QJsonDocument doc = read_json_document(text, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc, QJsonDocument::fromJson(expected));
}

void TestJsonReader::same_document_as_qt_data()
{
    // There is no column for the expected result: Qt's own answer, taken at run time, is the
    // expectation, for accepted and refused rows alike.
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("reply") << QByteArray(R"({"reqTarget": "/measured", "position": 1.5, "velocity": -2})");
    QTest::addRow("empty object") << QByteArray("{}");
    QTest::addRow("empty array") << QByteArray("[ ]");
    QTest::addRow("nested") << QByteArray(R"({"a": [1, [2, {"b": null}], true, false, "x"]})");
    QTest::addRow("string top level") << QByteArray(R"("text")");
    QTest::addRow("number top level") << QByteArray("5");
    QTest::addRow("trailing text") << QByteArray("{} x");
    QTest::addRow("trailing comma in object") << QByteArray(R"({"a": 1,})");
    QTest::addRow("bad number") << QByteArray(R"({"a": 1.2.3})");
    QTest::addRow("bad literal") << QByteArray(R"({"a": nul})");
    QTest::addRow("control character in string") << QByteArray("{\"a\": \"x\ty\"}");
    QTest::addRow("bad escape") << QByteArray(R"({"a": "\q"})");
}

void TestJsonReader::same_document_as_qt()
{
    QFETCH(QByteArray, text);
    QJsonParseError ours{};
    QJsonParseError qts{};
    const QJsonDocument a = read_json_document(text, &ours);
    const QJsonDocument b = QJsonDocument::fromJson(text, &qts);
    // Only success or failure has to agree; the error code and offset may differ from Qt's.
    QCOMPARE(ours.error == QJsonParseError::NoError, qts.error == QJsonParseError::NoError);
    QCOMPARE(a, b);
}

void TestJsonReader::unclosed_text_refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("blank") << QByteArray("  \n");
    QTest::addRow("open object") << QByteArray("{");
    // The repeat is complete before the text turns out to be unclosed, so this row shows that a
    // removal already found does not reach the output.
    QTest::addRow("repeated keys, object not closed") << QByteArray(R"({"a":[1],"a":[2])");
    QTest::addRow("open string") << QByteArray(R"({"a": "x)");
    QTest::addRow("open key") << QByteArray(R"({"a)");
    QTest::addRow("key without colon") << QByteArray(R"({"a" 1})");
    QTest::addRow("key not a string") << QByteArray(R"({a: 1})");
    QTest::addRow("mismatched close") << QByteArray(R"({"a": [1}})");
    QTest::addRow("close without open") << QByteArray("]");
    QTest::addRow("trailing comma in array") << QByteArray("[1,]");
    QTest::addRow("two values") << QByteArray(R"({"a": 1 2})");
    // The raw string ends on the backslash itself, so the escape has no character after it and the
    // scan must stop at the end of the text.
    QTest::addRow("backslash at end") << QByteArray(R"({"a": "\)");
}

void TestJsonReader::unclosed_text_refused()
{
    QFETCH(QByteArray, text);
    // A marker value: on refusal the output has to be left as it was, not cleared or half written.
    QByteArray out = "untouched";
    QVERIFY(!json_without_repeated_keys(text, out));
    QCOMPARE(out, QByteArray("untouched"));
    // Starts out as NoError, so the check below passes only if the reader reports the failure
    // itself.
    QJsonParseError error{};
    QVERIFY(read_json_document(text, &error).isNull());
    QVERIFY(error.error != QJsonParseError::NoError);
    // Qt refuses every one of them too.
    QJsonParseError qts{};
    QJsonDocument::fromJson(text, &qts);
    QVERIFY(qts.error != QJsonParseError::NoError);
}

// Qt reads a raw NUL inside a string, but when it looks for repeated keys
// it compares raw keys only up to the NUL, so "a<NUL>x" and "a<NUL>y" would be
// a repeat that the reader cannot see, and leak. The escaped form is a
// character like any other to both.
// The whole literal, NUL bytes included.
template <int N>
QByteArray with_nul(char const (&text)[N])
{
    // N counts the literal's closing NUL, hence the minus one. Building from the pointer alone
    // would stop at the first NUL inside the text.
    return QByteArray(text, N - 1);
}

void TestJsonReader::raw_nul_in_string_refused_data()
{
    QTest::addColumn<QByteArray>("text");
    // Cut at the NUL, both keys are empty and so look equal, though they differ in the byte after
    // it.
    QTest::addRow("keys differing after a NUL") << with_nul("{\"\x00"
                                                            "t\":[1],\"\x00"
                                                            "}\":[]}");
    // The literal is split because a hex escape takes every hex digit that follows: \x00b in one
    // piece would be the single byte 0x0B.
    QTest::addRow("NUL inside a key") << with_nul("{\"a\x00"
                                                  "b\":{\"c\":[1]}}");
    QTest::addRow("NUL inside a value") << with_nul("{\"a\":\"x\x00"
                                                    "y\"}");
}

void TestJsonReader::raw_nul_in_string_refused()
{
    QFETCH(QByteArray, text);
    QByteArray out = "untouched";
    // Begins outside the accepted range, so the check below fails unless the refusal sets a
    // position within the text.
    int offset = -1;
    QVERIFY(!json_without_repeated_keys(text, out, &offset));
    QCOMPARE(out, QByteArray("untouched"));
    QVERIFY(offset >= 0 && offset < text.size());
    QJsonParseError error{};
    QVERIFY(read_json_document(text, &error).isNull());
    QCOMPARE(error.error, QJsonParseError::IllegalValue);

    const QByteArray escaped = R"({"\u0000t":[1],"\u0000}":[]})";
    QVERIFY(json_without_repeated_keys(escaped, out));
    QCOMPARE(out, escaped);
    QCOMPARE(read_json_document(escaped).object().size(), 2);
}

// A peer sending datagrams that repeat keys must not grow the heap: the
// dispatcher and the parser both read them. (Under LeakSanitizer the same
// flood reports no leak; without the reader it reported one per datagram.)
void TestJsonReader::flood_of_repeated_keys_does_not_grow_the_heap()
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    int handled = 0;
    QVERIFY(protocol.register_rx_callback(QStringLiteral("get_pvc"),
                                          [&](ActuatorProtocol::ActuatorRxData const&) { ++handled; }));
    QByteArray datagram = R"({"reqTarget": "/measured", )";
    // Each pass adds two members named "a", 100 in all, of which only the last stands. The
    // trailing comma lets the closing fields follow directly.
    for (int i = 0; i < 50; ++i)
        datagram += R"("a": [1, 2, 3], "a": {"b": [4]}, )";
    datagram += R"("position": 1, "velocity": 2, "current": 3})";
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, QMessageLogContext const&, QString const&) {});
    auto const run = [&](int count) {
        for (int i = 0; i < count; ++i)
            protocol.rx(datagram, ActuatorProtocol::Type::JSON, 0);
    };
    run(100); // warm up the allocator and Qt's caches
    // uordblks counts bytes allocated and not yet freed, so memory released between datagrams does
    // not show. The 64 KiB allowed below is about 32 bytes for each of the 2000 datagrams; a
    // single 160-byte block lost per datagram would come to 320,000 and fail.
    const size_t before = mallinfo2().uordblks;
    run(2000);
    const size_t after = mallinfo2().uordblks;
    // Restored before the checks, because a failing check returns at once and would leave the
    // silent handler in place.
    qInstallMessageHandler(previous);
    // 100 warm-up datagrams plus 2000 measured ones: every one must have reached the callback by
    // the time rx returned, or the heap figure would describe datagrams that were dropped early.
    QCOMPARE(handled, 2100);
    // Qt's leak was about 160 bytes per repeated key: 2000 datagrams of 100
    // repeats would have kept over 30 MB.
    QVERIFY2(after < before + 64 * 1024,
             qPrintable(QStringLiteral("heap grew by %1 bytes").arg(qint64(after) - qint64(before))));
}

// Runs with a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_protocol_json_reader.moc"
