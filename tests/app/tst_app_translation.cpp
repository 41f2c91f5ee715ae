// The English translation: every text of the program has finished English,
// the translation source is not stale, and the compiled translation embedded
// in the shell gives the English the pages rely on.
//
// To refresh res/Language/linguist_en.ts after adding texts:
//   cmake --build <build dir> --target orx_lupdate
// then give every "unfinished" message its English (Qt Linguist or an editor).
#include "protocol/actuator_protocol.h"
#include "widgets/kit_resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Checks the English of the program from two sides: the XML translation source, and the compiled
// file loaded through the resource system. The source side goes through read_ts, which flattens
// the XML into a list of these records, and the tests then sort them by their type mark. The
// compiled side asks a QTranslator directly, or installs it and looks at the labels that
// ActuatorProtocol builds under it. One table of expected label pairs serves both sides, so a
// changed wording has to be changed in the table and in the translation source together.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "", "unfinished", "vanished", "obsolete"
};

// Reads in one forward pass and relies on the order of elements: a context's name before its
// messages, and a message's source before its translation. A file that cannot be opened gives an
// empty list without a warning; broken XML gives a warning and the messages read up to the error.
QList<Message> read_ts(QString const& path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starts from an empty record, so that a message without a source element does not
            // inherit the text of the one before it.
            current = Message();
            current.context = context;
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read first: readElementText moves the reader on to the
            // closing tag, which has no attributes. A finished message has no type attribute and
            // so gets an empty type.
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            // A translation may hold child elements, such as plural forms. Their text is joined
            // into one string here, where the default mode would raise an error.
            current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            messages << current;
        }
    }
    if (xml.hasError())
        qWarning() << path << xml.errorString();
    return messages;
}

// Sorting lets a translation reorder its arguments, while repeats still count: "%2 of %1" matches
// "%1 of %2", but "%1 %1" does not match "%1". The localized form is distinct too, so "%L1" does
// not match "%1".
QStringList placeholders(QString const& text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%L?\\d+")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

// The 15 configuration labels with the English the detailed configuration
// window must show for them too.
char const* const config_labels[15][2] = {
    {"方向", "Direction"},
    {"FOC传感器类型", "FOC sensor type"},
    {"出轴传感器类型", "Output shaft sensor type"},
    {"FOC传感器是否反向", "FOC sensor reversed"},
    {"出轴传感器是否反向", "Output shaft sensor reversed"},
    {"控制模式", "Control mode"},
    {"FOC角度源选择", "FOC angle source"},
    {"摩擦补偿使能", "Friction compensation enabled"},
    {"负载转矩补偿", "Load torque compensation"},
    {"齿槽转矩补偿使能", "Cogging torque compensation enabled"},
    {"输出轴编码器使能", "Output shaft encoder enabled"},
    {"是否为中央对齐模式", "Centre-aligned PWM"},
    {"绕组NTC启用标志", "Winding NTC enabled"},
    {"软限位使能", "Soft limits enabled"},
    {"预驱类型", "Gate driver type"},
};

const QString ts_path = QStringLiteral(ORX_SOURCE_DIR "/res/Language/linguist_en.ts");

} // namespace

class TstAppTranslation : public QObject
{
    Q_OBJECT
private slots:
    void every_text_has_finished_english();
    void placeholders_survive_translation();
    void embedded_translation_data();
    void embedded_translation();
    void config_labels_load_in_english();
    void config_labels_translate_alike_everywhere();
};

void TstAppTranslation::every_text_has_finished_english()
{
    // Refresh a copy of the translation source from the sources as the
    // orx_lupdate target does, but keep vanished texts so a stale entry shows.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("linguist_en.ts"));
    QVERIFY(QFile::copy(ts_path, copy));
    // QFile::copy carries the permissions over, so a read-only source file would give a copy that
    // lupdate cannot update.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    const QString lupdate = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    QVERIFY2(QFile::exists(lupdate), qPrintable(lupdate));
    QProcess process;
    // Puts error output into the same channel, so that the readAll in the failure message below
    // shows it as well.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lupdate, {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-source-language"),
                            QStringLiteral("zh_CN"), QStringLiteral("-target-language"), QStringLiteral("en"),
                            QStringLiteral(ORX_SOURCE_DIR "/src"), QStringLiteral("-ts"), copy});
    // Also false when the program could not be started, not just when two minutes have passed.
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, process.readAll().constData());

    QList<Message> const messages = read_ts(copy);
    // Guards against passing on nothing: an empty list would leave both lists below empty too.
    QVERIFY(messages.size() > 40);
    QStringList untranslated;
    QStringList stale;
    for (Message const& m : messages) {
        // Tested before the empty translation, so a vanished text without English is reported
        // once, as stale.
        if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
            stale << m.context + QStringLiteral(": ") + m.source;
        else if (m.type == QLatin1String("unfinished") || m.translation.isEmpty())
            untranslated << m.context + QStringLiteral(": ") + m.source;
    }
    // Both lists are printed before either is verified, because the first failing QVERIFY leaves
    // the function and would hide the other list.
    if (!untranslated.isEmpty())
        qWarning().noquote() << "Texts without finished English:\n  " + untranslated.join(QStringLiteral("\n  "));
    if (!stale.isEmpty())
        qWarning().noquote() << "Texts no longer in the sources:\n  " + stale.join(QStringLiteral("\n  "));
    if (!untranslated.isEmpty() || !stale.isEmpty())
        qWarning().noquote() << "Run the orx_lupdate target and translate res/Language/linguist_en.ts.";
    QVERIFY(untranslated.isEmpty());
    QVERIFY(stale.isEmpty());
}

void TstAppTranslation::placeholders_survive_translation()
{
    for (Message const& m : read_ts(ts_path)) {
        // Only finished messages are compared; an unfinished one may still have no English at all.
        if (m.type.isEmpty())
            QVERIFY2(placeholders(m.source) == placeholders(m.translation), qPrintable(m.source));
    }
}

void TstAppTranslation::embedded_translation_data()
{
    // clang-format off
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");
    // The row is named by the English label, for example "QObject Direction", which keeps row
    // names easy to type when a single row is run.
    for (const auto &label : config_labels)
        QTest::addRow("QObject %s", label[1]) << "QObject" << QString::fromUtf8(label[0]) << QString::fromUtf8(label[1]);
    QTest::addRow("window title") << "SettingsWindow" << "设置" << "Settings";
    QTest::addRow("restart question")
        << "SettingsWindow" << "保存配置需要重启后才能够生效，是否需要重启"
        << "The settings take effect after a restart. Restart now?";
    QTest::addRow("size question") << "SettingsWindow" << "wave_data文件夹中的文件大小超过了1GB"
                                   << "The files in the \"wave_data\" folder exceed 1 GB";
    QTest::addRow("language label") << "SettingsWindow" << "语言(language):" << "Language:";
    // The lock disables the single-value editors of the older generations
    // only; a third-generation actuator's configuration is written whatever
    // it says.
    QTest::addRow("configuration lock")
        << "SettingsWindow" << "启动执行器配置具体修改功能"
        << "Allow editing configuration values of 1st/2nd-generation actuators";
    QTest::addRow("updater title") << "DataFileUpdater" << "警告,请重启" << "Restart needed";
    QTest::addRow("updater body") << "DataFileUpdater" << "数据文件有更新" << "Data files updated";
    // clang-format on
}

void TstAppTranslation::embedded_translation()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    init_translation_resources();
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
    // The translator is asked directly and is not installed. A missing entry gives an empty string
    // here, which fails the comparison, whereas tr() would fall back to the Chinese source.
    QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), english);
}

void TstAppTranslation::config_labels_load_in_english()
{
    init_translation_resources();
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
    // Must be installed before datafile_init, which fills config_map with labels in the language
    // then in force. The empty JSON object is enough, as the labels do not come from the file.
    QCoreApplication::installTranslator(&translator);
    QVERIFY(ActuatorProtocol::datafile_init("{}"));
    QCoreApplication::removeTranslator(&translator);
    QMap<QString, QString> const& map = ActuatorProtocol::config_map;
    // The map is keyed by the translated label, so two labels given the same English would merge
    // into one entry and leave 14.
    QCOMPARE(map.size(), 15);
    // The value is compared letter for letter with what the map holds, so its spelling can change
    // only together with the map's.
    QCOMPARE(map.value(QStringLiteral("Direction")), QStringLiteral("Dirction"));
    QCOMPARE(map.value(QStringLiteral("Gate driver type")), QStringLiteral("GateDriverType"));
    QCOMPARE(map.value(QStringLiteral("Output shaft sensor reversed")), QStringLiteral("SensorIsReversal"));
    // The range covers the common Chinese characters. Every label in the table has at least one,
    // so a key left untranslated is caught here.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        QVERIFY2(!it.key().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(it.key()));
}

void TstAppTranslation::config_labels_translate_alike_everywhere()
{
    // The detailed configuration window finds a row's key by its translated
    // label in config_map, so the pages showing these labels must give them
    // the English of context QObject.
    QList<Message> const messages = read_ts(ts_path);
    QMap<QString, QString> english;
    for (auto const& label : config_labels)
        english.insert(QString::fromUtf8(label[0]), QString::fromUtf8(label[1]));
    for (Message const& m : messages) {
        bool const label_context = m.context == QLatin1String("QObject") || m.context == QLatin1String("DetailedConfig")
                                   || m.context == QLatin1String("Info");
        // Unfinished messages are not exempt: one with empty English fails the comparison. A label
        // absent from these contexts is passed over here.
        if (label_context && english.contains(m.source) && m.type != QLatin1String("vanished")
            && m.type != QLatin1String("obsolete"))
            QVERIFY2(m.translation == english.value(m.source), qPrintable(m.context + QStringLiteral(": ") + m.source));
    }
}

// Supplies main with the application object that installTranslator needs.
QTEST_MAIN(TstAppTranslation)
#include "tst_app_translation.moc"
