// Catalogues of the parameter and error-code data files: loading, reloading
// while actuator threads read, and every lookup over them.
#include "protocol/actuator_protocol.h"
#include "test_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <atomic>
#include <memory>
#include <vector>

namespace {
// The 15 parameter labels with the texts of the built-in English
// translation, and the data-file key each one stands for.
struct LabelRow
{
    // The source text, in UTF-8. It is the lookup key for the translator and the key expected in
    // config_map when no translator is installed, so one changed character breaks both uses.
    char const* chinese;
    char const* english;
    // Not unique: four labels share "Enable", and "SensorType", "SensorIsReversal" and
    // "whetherornot" serve two each. A label therefore leads to one key, but a key does not lead
    // back to one label. The tests read it as Latin-1, so it has to stay plain ASCII.
    char const* key;
};

// The expected content of config_map. The tests also compare the map's size with the literal 15,
// so a row added or removed here means changing those counts too.
const LabelRow label_rows[] = {
    {"方向", "Direction", "Dirction"},
    {"FOC传感器类型", "FOC sensor type", "SensorType"},
    {"出轴传感器类型", "Output shaft sensor type", "SensorType"},
    {"FOC传感器是否反向", "FOC sensor reversed", "SensorIsReversal"},
    {"出轴传感器是否反向", "Output shaft sensor reversed", "SensorIsReversal"},
    {"控制模式", "Control mode", "CtrlMode"},
    {"FOC角度源选择", "FOC angle source", "FocThetaSorce"},
    {"摩擦补偿使能", "Friction compensation enabled", "Enable"},
    {"负载转矩补偿", "Load torque compensation", "whetherornot"},
    {"齿槽转矩补偿使能", "Cogging torque compensation enabled", "Enable"},
    {"输出轴编码器使能", "Output shaft encoder enabled", "Enable"},
    {"是否为中央对齐模式", "Centre-aligned PWM", "whetherornot"},
    {"绕组NTC启用标志", "Winding NTC enabled", "CoilNtcType"},
    {"软限位使能", "Soft limits enabled", "Enable"},
    {"预驱类型", "Gate driver type", "GateDriverType"},
};

// Stands in for the English .qm: translates the labels in context QObject.
class EnglishLabels : public QTranslator
{
public:
    // Fills the table once, before the translator is installed. After that translate() only reads
    // it.
    EnglishLabels()
    {
        for (LabelRow const& row : label_rows)
            texts.insert(QString::fromUtf8(row.chinese), QString::fromUtf8(row.english));
    }
    // A QTranslator with no loaded file counts as empty, and installTranslator() returns false for
    // an empty one. english_labels() checks that return value, so this has to say false.
    bool isEmpty() const override { return false; }
    // Returns a null string for "no translation here", which makes Qt go on to the next translator
    // and finally to the source text. Another context than QObject and an unlisted source text
    // both end that way.
    QString translate(char const* context, char const* source, char const* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return texts.value(QString::fromUtf8(source));
    }

private:
    // Chinese source text to English text.
    QHash<QString, QString> texts;
};

// Parameter files whose catalogues only agree with themselves: a reader
// that mixed two of them would see a name from one and a label from the
// other, or a type that matches neither.
QByteArray consistent_param_file(QString const& tag, int code)
{
    // A type entry whose five names are all the tag. The four numbers are the ones the reader
    // threads put into their rx data (10, 100, 1000 and 5), so the two places have to be changed
    // together.
    QJsonObject entry{{"ActuatorDirection", tag}, {"MotorDirection", tag},           {"MotorType", tag},
                      {"MotorHardwareType", tag}, {"ActuatorCommHardwareType", tag}, {"ActuatorReductionRatio", 10},
                      {"MotorMaxSpeed", 100},     {"MotorMaxAcceleration", 1000},    {"MotorMaxCurrent", 5}};
    // One name per enumeration. With tag "one" and code 1, looking up 1 gives "one", and the same
    // object serves all five enumerations below.
    QJsonObject enumeration{{tag, code}};
    QJsonObject root{
        {"ActuatorType", QJsonObject{{tag, QJsonObject{{"SubVersion", QJsonObject{{"sv-" + tag, entry}}}}}}},
        {"Param", QJsonObject{{"MotorType", enumeration},
                              {"MotorHardwareType", enumeration},
                              {"ActuatorCommHardwareType", enumeration},
                              {"ActuatorDirection", enumeration},
                              {"MotorDirection", enumeration}}},
        {"V3_config", QJsonObject{{"Dirction", QJsonObject{{tag, code}}}}},
    };
    return QJsonDocument(root).toJson();
}

QByteArray consistent_error_file(QString const& tag)
{
    // The same table goes under both the V2 and the V3 name, so the tag is found whichever of the
    // two a lookup uses. It has a single outer key, "0", and a single inner key, "1".
    QJsonObject table{{"0", QJsonObject{{"1", tag}}}};
    return QJsonDocument(QJsonObject{{"v2_errcodes_map", table}, {"v3_errcodes_map", table}}).toJson();
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share the static catalogues of
// ActuatorProtocol. The lookup tests rely on the file that load_parameter_file() leaves loaded,
// and a later test that loads something else puts the standard fixture back at its end. A check
// that fails returns from its slot at once and skips that reload, so one failure can cause others
// further down.
class TestProtocolCatalogues : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: the catalogues are process-wide.
    void before_any_load();

    void load_parameter_file();
    void enumeration_lookup_data();
    void enumeration_lookup();
    void v3_value_data();
    void v3_value();
    void v3_label_data();
    void v3_label();
    void config_map_keys();
    void misspelled_keys_kept();
    void presets_and_serial_rules();
    void lookups_never_add_keys();

    void failed_loads_keep_catalogues_data();
    void failed_loads_keep_catalogues();
    void array_root_empties_catalogues();
    void reload_without_v3_config();
    void english_labels();

    void load_error_code_file();
    void error_code_file_failures();

    // Kept last because it replaces the content of both data files many times over.
    void reload_while_reading();
};

void TestProtocolCatalogues::before_any_load()
{
    // As quint32, -1 becomes 4294967295, so the unsigned lookup is tried at the top of its range
    // as well.
    for (qint32 v : {-1, 0, 1, 2, 1000}) {
        QCOMPARE(ActuatorProtocol::ActuatorDirection::get_string(v), QStringLiteral("未知"));
        QCOMPARE(ActuatorProtocol::ActuatorCommHardwareType::get_string(v), QStringLiteral("未知"));
        QCOMPARE(ActuatorProtocol::MotorType::get_string(v), QStringLiteral("未知"));
        QCOMPARE(ActuatorProtocol::MotorDirection::get_string(v), QStringLiteral("未知"));
        QCOMPARE(ActuatorProtocol::MotorHardwareType::get_string(quint32(v)), QStringLiteral("未知"));
    }
    // A miss gives 0, which is also the real value of this label once the file is loaded. The
    // return value alone does not tell the two cases apart.
    QCOMPARE(ActuatorProtocol::find_V3_config::get_value("Dirction", "正向"), 0);
    QCOMPARE(ActuatorProtocol::find_V3_config::get_string("Dirction", 0), QStringLiteral("未知"));
    QVERIFY(ActuatorProtocol::config_map.isEmpty());
    for (LabelRow const& row : label_rows)
        QCOMPARE(ActuatorProtocol::config_map.value(QString::fromUtf8(row.chinese)), QString());
    QVERIFY(ActuatorProtocol::actuator_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::v3_actuator_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::sn_check_condition_json.isEmpty());
    QVERIFY(ActuatorProtocol::v2_error_json.isEmpty());
    QVERIFY(ActuatorProtocol::v3_error_json.isEmpty());
    // The result has one text per code passed in, even with no table loaded: two codes give two
    // empty strings, not an empty vector.
    QVector<QString> const texts = ActuatorProtocol::MotorErrorCode::get_error_info({0, 4}, 2);
    QCOMPARE(texts, (QVector<QString>{QString(), QString()}));
}

void TestProtocolCatalogues::load_parameter_file()
{
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json")));
    QCOMPARE(ActuatorProtocol::actuator_type_json.keys(), QStringList{"ORX-60"});
    // Each toObject() on a missing or mistyped value gives an empty object, so a wrong path shows
    // up below as a failed comparison, not as a crash.
    const QJsonObject v1 =
        ActuatorProtocol::actuator_type_json["ORX-60"].toObject().value("SubVersion").toObject().value("V1").toObject();
    QCOMPARE(v1.value("ActuatorCfgAbsFlag").toInt(), 1);
    QCOMPARE(v1.value("MotorType").toString(), QStringLiteral("BLDC"));
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the order
    // in the file.
    QCOMPARE(ActuatorProtocol::motor_type_json.keys(), (QStringList{"BLDC", "Half", "Texty"}));
    // The 15 labels in label_rows also name nine different keys, since several labels share one.
    QCOMPARE(ActuatorProtocol::v3_config_json.size(), 9);
}

void TestProtocolCatalogues::enumeration_lookup_data()
{
    QTest::addColumn<QString>("catalogue");
    // 64 bits wide so that one column can hold both -1 and 4294967295. The test narrows it to the
    // type each lookup takes.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");

    // When several names have the same code, the first in sorted key order is returned.
    QTest::addRow("direction shared code gives first name") << "ActuatorDirection" << qint64(1) << "Left";
    QTest::addRow("direction negative code") << "ActuatorDirection" << qint64(-1) << "Back";
    QTest::addRow("direction absent code") << "ActuatorDirection" << qint64(7) << "未知";
    // Both names have code 2, and "a" sorts before "b", so the order in the file plays no part.
    QTest::addRow("motor direction b and a give a") << "MotorDirection" << qint64(2) << "a";
    QTest::addRow("motor direction CW") << "MotorDirection" << qint64(1) << "CW";
    QTest::addRow("comm hardware EthB") << "ActuatorCommHardwareType" << qint64(2) << "EthB";
    QTest::addRow("comm hardware absent") << "ActuatorCommHardwareType" << qint64(0) << "未知";
    QTest::addRow("motor type BLDC") << "MotorType" << qint64(1) << "BLDC";
    // A code stored as text is not parsed. It counts as 0, so this name is found under 0 and, as
    // the next row shows, not under the number in its text.
    QTest::addRow("motor type text code reads 0") << "MotorType" << qint64(0) << "Texty";
    QTest::addRow("motor type text code is not 7") << "MotorType" << qint64(7) << "未知";
    // The comparison has to use the unrounded number. QJsonValue::toInt() would turn a fraction
    // into 0, and "Half", which sorts before "Texty", would then be the answer for 0 in the row
    // above.
    QTest::addRow("motor type fraction never equals") << "MotorType" << qint64(2) << "未知";
    // This code does not fit a qint32. The lookup takes a quint32, so the value arrives unchanged
    // and is not confused with -1.
    QTest::addRow("hardware 4294967295 is unsigned") << "MotorHardwareType" << qint64(4294967295LL) << "HW-All";
    QTest::addRow("hardware 1") << "MotorHardwareType" << qint64(1) << "HW-A";
}

// Turns the catalogue column into a call. The last branch takes every name not listed before it,
// so a new catalogue needs a branch of its own or its rows will run against MotorHardwareType.
void TestProtocolCatalogues::enumeration_lookup()
{
    QFETCH(QString, catalogue);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QString name;
    if (catalogue == "ActuatorDirection")
        name = ActuatorProtocol::ActuatorDirection::get_string(qint32(value));
    else if (catalogue == "MotorDirection")
        name = ActuatorProtocol::MotorDirection::get_string(qint32(value));
    else if (catalogue == "ActuatorCommHardwareType")
        name = ActuatorProtocol::ActuatorCommHardwareType::get_string(qint32(value));
    else if (catalogue == "MotorType")
        name = ActuatorProtocol::MotorType::get_string(qint32(value));
    else
        name = ActuatorProtocol::MotorHardwareType::get_string(quint32(value));
    QCOMPARE(name, expected);
}

void TestProtocolCatalogues::v3_value_data()
{
    // clang-format off
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("expected");

    QTest::addRow("direction reverse") << "Dirction" << "反向" << 1;
    QTest::addRow("ctrl mode position") << "CtrlMode" << "position" << 3;
    // get_value() cuts towards zero: 2.7 gives 2, and -2.7 in the next row gives -2 where rounding
    // down would give -3.
    QTest::addRow("2.7 truncates to 2") << "GateDriverType" << "fraction" << 2;
    QTest::addRow("-2.7 truncates to -2") << "GateDriverType" << "negative" << -2;
    QTest::addRow("text value reads 0") << "GateDriverType" << "texty" << 0;
    // A number beyond the int range is held at the largest int and does not wrap round.
    QTest::addRow("huge value saturates") << "GateDriverType" << "big" << std::numeric_limits<int>::max();
    // An absent label, an empty label and an absent key all give 0, the same result as a text
    // value.
    QTest::addRow("absent label") << "CtrlMode" << "torque" << 0;
    QTest::addRow("empty label") << "CtrlMode" << "" << 0;
    QTest::addRow("absent key") << "Direction" << "反向" << 0;
    // clang-format on
}

void TestProtocolCatalogues::v3_value()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(int, expected);
    QCOMPARE(ActuatorProtocol::find_V3_config::get_value(key, label), expected);
}

void TestProtocolCatalogues::v3_label_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    QTest::addRow("direction 0") << "Dirction" << 0 << "正向";
    // Labels with the same number are tried in sorted order, as with the enumerations above.
    QTest::addRow("shared number gives first label") << "SensorType" << 4 << "B-second";
    // The two directions are not inverses. get_value() reads 2.7 as 2, but get_string() compares
    // the unrounded number, so 2 finds no label.
    QTest::addRow("2 does not find 2.7") << "GateDriverType" << 2 << "未知";
    // Text counts as 0 in this direction too, so this label does survive the round trip.
    QTest::addRow("text value found by 0") << "GateDriverType" << 0 << "texty";
    QTest::addRow("absent value") << "CtrlMode" << 9 << "未知";
    QTest::addRow("absent key") << "NoSuchKey" << 0 << "未知";
}

void TestProtocolCatalogues::v3_label()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(ActuatorProtocol::find_V3_config::get_string(key, value), expected);
}

void TestProtocolCatalogues::config_map_keys()
{
    // No translator installed: the labels stay Chinese.
    QCOMPARE(ActuatorProtocol::config_map.size(), 15);
    // Checks the whole chain for each row: the displayed label has to give the exact spelling of
    // the key used in the data file.
    for (LabelRow const& row : label_rows)
        QCOMPARE(ActuatorProtocol::config_map.value(QString::fromUtf8(row.chinese)), QString::fromLatin1(row.key));
    QCOMPARE(ActuatorProtocol::config_map.value(QStringLiteral("not a label")), QString());
}

// The odd spellings are part of the data format. config_map hands them out and the V3 lookups use
// them as keys, so correcting the spelling on one side alone would make every such lookup miss and
// return 0 or "未知".
void TestProtocolCatalogues::misspelled_keys_kept()
{
    QVERIFY(ActuatorProtocol::v3_config_json.contains(QStringLiteral("Dirction")));
    QVERIFY(ActuatorProtocol::v3_config_json.contains(QStringLiteral("FocThetaSorce")));
    QVERIFY(!ActuatorProtocol::v3_config_json.contains(QStringLiteral("Direction")));
    QCOMPARE(ActuatorProtocol::config_map.value(QStringLiteral("方向")), QStringLiteral("Dirction"));
    QCOMPARE(ActuatorProtocol::config_map.value(QStringLiteral("FOC角度源选择")), QStringLiteral("FocThetaSorce"));
    QCOMPARE(ActuatorProtocol::find_V3_config::get_value("FocThetaSorce", "hall"), 1);
}

void TestProtocolCatalogues::presets_and_serial_rules()
{
    const QJsonObject preset =
        ActuatorProtocol::v3_actuator_type_json["ORX-V3-80"].toObject()["SubVersion"].toObject()["standard"].toObject();
    QCOMPARE(preset["filename"].toString(), QStringLiteral("orx_v3_80_standard.bin"));
    // Only its presence is checked, so the address in the fixture can change freely.
    QVERIFY(!preset["cloud_url"].toString().isEmpty());
    QCOMPARE(ActuatorProtocol::sn_check_condition_json["ORX_sn"].toObject()["Digits"].toInt(), 16);
    QCOMPARE(ActuatorProtocol::sn_check_condition_json["PCBA_sn"].toObject()["Digits"].toInt(), 12);
    QCOMPARE(ActuatorProtocol::sn_check_condition_json["gearbox_sn"].toObject()["Digits"].toInt(), 10);
}

// The non-const operator[] of Qt's containers inserts a missing key. Here that would let a mere
// read change catalogues that other threads are reading, so each way of looking up is tried with
// an absent key and the sizes are compared afterwards.
void TestProtocolCatalogues::lookups_never_add_keys()
{
    int const before = ActuatorProtocol::v3_config_json.size();
    QCOMPARE(ActuatorProtocol::find_V3_config::get_value("Absent", "x"), 0);
    QCOMPARE(ActuatorProtocol::find_V3_config::get_string("Absent", 1), QStringLiteral("未知"));
    // Undefined means that nothing was stored. An inserting operator[] would have left a Null
    // value here.
    QCOMPARE(ActuatorProtocol::v3_config_json["AlsoAbsent"].type(), QJsonValue::Undefined);
    QCOMPARE(ActuatorProtocol::config_map["no label"], QString());
    QCOMPARE(ActuatorProtocol::v3_config_json.size(), before);
    QVERIFY(!ActuatorProtocol::v3_config_json.contains("Absent"));
    QVERIFY(!ActuatorProtocol::v3_config_json.contains("AlsoAbsent"));
    QVERIFY(!ActuatorProtocol::config_map.contains("no label"));
    QCOMPARE(ActuatorProtocol::config_map.size(), 15);
    QCOMPARE(ActuatorProtocol::config_map.count(QStringLiteral("no label")), 0);
    QCOMPARE(ActuatorProtocol::config_map.count(QStringLiteral("方向")), 1);
    QVERIFY(ActuatorProtocol::config_map.find(QStringLiteral("no label")) == ActuatorProtocol::config_map.end());
    // A copy taken from the catalogue is the caller's own to change.
    QJsonObject copy = ActuatorProtocol::v3_config_json;
    // QJsonObject shares its data until one copy is written to. This insert detaches the copy and
    // leaves the catalogue as it was.
    copy.insert(QStringLiteral("Absent"), 1);
    QVERIFY(!ActuatorProtocol::v3_config_json.contains("Absent"));
}

void TestProtocolCatalogues::failed_loads_keep_catalogues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("truncated") << fixture("catalog_truncated.json");
    QTest::addRow("not json") << QByteArray("ActuatorType = none");
    QTest::addRow("bare zero bytes") << QByteArray(16, '\0');
    // Each half would be valid alone. The parser rejects whatever follows the first complete
    // document.
    QTest::addRow("two documents") << QByteArray("{} {}");
}

void TestProtocolCatalogues::failed_loads_keep_catalogues()
{
    QFETCH(QByteArray, content);
    // Has to come before the call that prints it. Qt Test also fails the test if the message never
    // appears, so this line checks the debug output as well.
    QTest::ignoreMessage(QtDebugMsg, "json parse error");
    QVERIFY(!ActuatorProtocol::datafile_init(content));
    // Data from the earlier successful load. It shows that parsing finishes before any catalogue
    // is replaced.
    QCOMPARE(ActuatorProtocol::MotorType::get_string(1), QStringLiteral("BLDC"));
    QCOMPARE(ActuatorProtocol::actuator_type_json.keys(), QStringList{"ORX-60"});
    QCOMPARE(ActuatorProtocol::config_map.size(), 15);
}

// An array is valid JSON, so unlike broken input it counts as a successful load. There is no root
// object to read from, and every catalogue is replaced by an empty one.
void TestProtocolCatalogues::array_root_empties_catalogues()
{
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_array_root.json")));
    QVERIFY(ActuatorProtocol::actuator_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::motor_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::motor_hardware_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::actuator_comm_hardware_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::actuator_direction_json.isEmpty());
    QVERIFY(ActuatorProtocol::motor_direction_json.isEmpty());
    QVERIFY(ActuatorProtocol::v3_config_json.isEmpty());
    QVERIFY(ActuatorProtocol::v3_actuator_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::sn_check_condition_json.isEmpty());
    // The labels come from the program and not from the file, so the map stays full even when the
    // file supplies nothing.
    QCOMPARE(ActuatorProtocol::config_map.size(), 15);
    QCOMPARE(ActuatorProtocol::MotorType::get_string(1), QStringLiteral("未知"));
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json")));
}

void TestProtocolCatalogues::reload_without_v3_config()
{
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param_no_v3.json")));
    QVERIFY(ActuatorProtocol::v3_config_json.isEmpty());
    QVERIFY(ActuatorProtocol::v3_actuator_type_json.isEmpty());
    QVERIFY(ActuatorProtocol::actuator_type_json.isEmpty());
    // A section of the wrong type is treated like a missing one and does not make the load fail.
    QVERIFY(ActuatorProtocol::sn_check_condition_json.isEmpty()); // not an object
    QCOMPARE(ActuatorProtocol::config_map.size(), 15);
    // Replaced whole, not merged.
    QCOMPARE(ActuatorProtocol::motor_type_json.keys(), QStringList{"Stepper"});
    QCOMPARE(ActuatorProtocol::MotorType::get_string(9), QStringLiteral("Stepper"));
    QCOMPARE(ActuatorProtocol::MotorType::get_string(1), QStringLiteral("未知"));
    // This label gives 1 with the standard fixture, so 0 shows that the old V3 table is gone.
    QCOMPARE(ActuatorProtocol::find_V3_config::get_value("Dirction", "反向"), 0);
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json")));
}

void TestProtocolCatalogues::english_labels()
{
    EnglishLabels english;
    QVERIFY(QCoreApplication::installTranslator(&english));
    // The labels are translated during the load, so the translator has to be installed by now. The
    // result is kept and checked only after the translator is removed; the checks below then show
    // that the map holds its English texts without it.
    bool const loaded = ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json"));
    QCoreApplication::removeTranslator(&english);
    QVERIFY(loaded);

    QCOMPARE(ActuatorProtocol::config_map.size(), 15);
    QCOMPARE(ActuatorProtocol::config_map.value("Soft limits enabled"), QStringLiteral("Enable"));
    for (LabelRow const& row : label_rows)
        QCOMPARE(ActuatorProtocol::config_map.value(QString::fromUtf8(row.english)), QString::fromLatin1(row.key));
    // Finds any Chinese character left in a key, which would mean a label that was never
    // translated.
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (QString const& key : ActuatorProtocol::config_map.keys())
        QVERIFY2(!han.match(key).hasMatch(), qPrintable(key));

    // The map keeps its language until the next load.
    QCOMPARE(ActuatorProtocol::config_map.value("Direction"), QStringLiteral("Dirction"));
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json")));
    QCOMPARE(ActuatorProtocol::config_map.value("Direction"), QString());
    QCOMPARE(ActuatorProtocol::config_map.value("方向"), QStringLiteral("Dirction"));
}

void TestProtocolCatalogues::load_error_code_file()
{
    QVERIFY(ActuatorProtocol::error_code_init(fixture("catalog_error_code_parsing.json")));
    QCOMPARE(ActuatorProtocol::v2_error_json.size(), 7);
    QVERIFY(ActuatorProtocol::v2_error_json["0"].isObject());
    // Entries keep the JSON type they have in the file: "0" is an object and "2" an array, side by
    // side in one table.
    QVERIFY(ActuatorProtocol::v2_error_json["2"].isArray());
    QCOMPARE(ActuatorProtocol::v3_error_json.keys(), (QStringList{"0", "1"}));
    QCOMPARE(ActuatorProtocol::MotorErrorCode::get_error_info({12}, 2), QVector<QString>{"AB"});
}

void TestProtocolCatalogues::error_code_file_failures()
{
    QTest::ignoreMessage(QtDebugMsg, "json parse error");
    QVERIFY(!ActuatorProtocol::error_code_init(QByteArray()));
    // ignoreMessage() accounts for one message only, so each failing call needs its own.
    QTest::ignoreMessage(QtDebugMsg, "json parse error");
    QVERIFY(!ActuatorProtocol::error_code_init("{\"v2_errcodes_map\": "));
    // The seven entries are those of the previous test, so both failed loads left the table alone.
    QCOMPARE(ActuatorProtocol::v2_error_json.size(), 7);

    // A valid file without the tables empties them; the parameter
    // catalogues belong to the other file and stay.
    QVERIFY(ActuatorProtocol::error_code_init("{\"other\": 1}"));
    QVERIFY(ActuatorProtocol::v2_error_json.isEmpty());
    QVERIFY(ActuatorProtocol::v3_error_json.isEmpty());
    QCOMPARE(ActuatorProtocol::MotorType::get_string(1), QStringLiteral("BLDC"));
    QVERIFY(ActuatorProtocol::error_code_init(fixture("catalog_error_code_parsing.json")));
}

void TestProtocolCatalogues::reload_while_reading()
{
    // Both files use code 1, so looking up 1 succeeds whichever file is loaded, and only the name
    // tells which one it was. With different codes a miss could be correct and would prove
    // nothing.
    const QByteArray params[2] = {consistent_param_file("one", 1), consistent_param_file("two", 1)};
    const QByteArray errors[2] = {consistent_error_file("one"), consistent_error_file("two")};
    // Loaded before the threads start. Otherwise the first rounds would read names of the standard
    // fixture and count them as inconsistent.
    QVERIFY(ActuatorProtocol::datafile_init(params[0]));
    QVERIFY(ActuatorProtocol::error_code_init(errors[0]));

    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> operations{0};
    std::vector<std::unique_ptr<QThread>> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back(QThread::create([&] {
            // One protocol object per thread, so the catalogues are the only ActuatorProtocol data
            // the readers share.
            ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
            const QStringList valid{"one", "two"};
            while (!stop.load()) {
                // One view for several catalogues.
                const auto* set = ActuatorProtocol::ParamCatalogues::current();
                // Name and label are read through the same pointer, so they have to carry the same
                // tag even if a reload happens between the two lines. An empty catalogue gives an
                // empty string, which is not in the valid list and is counted too.
                const QString name = set->motor_type_json.keys().value(0);
                const QString label = set->v3_config_json.value("Dirction").toObject().keys().value(0);
                if (name != label || !valid.contains(name))
                    ++inconsistent;

                // Matching reads the type catalogue and five enumerations.
                ActuatorProtocol::ActuatorRxData rx;
                // Code 1 in all five fields. With file "two" loaded each becomes "two", which
                // matches the single entry of type "two" and gives sub-version "sv-two". Names
                // from one file and entries from the other would match nothing and leave the list
                // empty.
                rx.actuator_direction = rx.motor_direction = rx.motor_type = rx.motor_hardware_type =
                    rx.actuator_comm_hardware_type = 1;
                rx.actuator_reduction_ratio = 10.0f;
                rx.motor_max_speed = 100.0f;
                rx.motor_max_acceleration = 1000.0f;
                rx.motor_max_current = 5.0f;
                protocol.convert_actuator_type(rx);
                if (rx.actuator_type_list.size() != 1 || !valid.contains(rx.actuator_type_list.value(0))
                    || rx.sub_version_list.value(0) != "sv-" + rx.actuator_type_list.value(0))
                    ++inconsistent;

                // Two separate calls, and a reload may fall between them, so each answer is
                // checked on its own and the two are not compared with each other.
                if (!valid.contains(ActuatorProtocol::MotorDirection::get_string(1))
                    || !valid.contains(ActuatorProtocol::find_V3_config::get_string("Dirction", 1)))
                    ++inconsistent;
                const QVector<QString> texts = ActuatorProtocol::MotorErrorCode::get_error_info({1, 1}, 3);
                // Only the first text is compared with the tags, because the generated table has
                // an entry under "0" alone. The size still has to equal the number of codes passed
                // in.
                if (texts.size() != 2 || !valid.contains(texts.at(0)))
                    ++inconsistent;
                // Counted after all the checks, so the total stands for complete rounds.
                ++operations;
            }
        }));
        readers.back()->start();
    }

    // Keep swapping until the readers have overlapped plenty of reloads
    // (bounded in time so a stuck reader fails rather than hangs).
    QElapsedTimer clock;
    clock.start();
    int reloads = 0;
    // Goes on until there are both 400 reloads and 2000 reader rounds, or until 10 seconds have
    // passed. On a timeout the loop just ends, and the check on operations below reports the
    // shortfall.
    while ((reloads < 400 || operations.load() < 2000) && clock.elapsed() < 10000) {
        // Even passes load "one" and odd passes "two", so from the second pass on each load
        // changes the content.
        QVERIFY(ActuatorProtocol::datafile_init(params[reloads % 2]));
        QVERIFY(ActuatorProtocol::error_code_init(errors[reloads % 2]));
        ++reloads;
    }
    stop = true;
    // The lambdas hold references to the locals above, so the threads have to finish before this
    // function returns.
    for (auto& reader : readers)
        QVERIFY(reader->wait(10000));
    QVERIFY(operations.load() >= 2000);
    QCOMPARE(inconsistent.load(), 0);

    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json")));
    QVERIFY(ActuatorProtocol::error_code_init(fixture("catalog_error_code_parsing.json")));
}

// Creates a QCoreApplication without needing a display. english_labels() depends on it, since
// installTranslator() needs an application object.
QTEST_GUILESS_MAIN(TestProtocolCatalogues)
#include "tst_protocol_catalogues.moc"
