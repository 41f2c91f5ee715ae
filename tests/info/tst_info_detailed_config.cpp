// Detailed configuration window and the configuration image's word map: the
// tree and its editors from a fixture catalogue in both languages, the text
// forms of the words, the write (only edited words change, untouched ones keep
// their bits), export, presets, and a read-edit-write-read round trip against
// the simulator's "/param_list".
//
// With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb) the
// function "screenshots" saves pictures of the window there.
#include "test_helpers.h"
#include "info/detailed_config.h"
#include "ui_detailed_config.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "link_sim.h"
#include "small_disk.h"
#include "readable_dialog.h"
#include "selection_rows.h"
#include "protocol/actuator_protocol.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

using Type = DetailedConfig::WordType;

// This program's loopback range.
QHostAddress address(int n)
{
    // The argument becomes the last octet, so address(60) is 127.0.47.60. The tests take their
    // actuators and the simulator's discovery addresses from here, each with its own number.
    return QHostAddress(QStringLiteral("127.0.47.%1").arg(n));
}

// Listening on port 0 lets the system choose an unused port. The probe closes when it goes out of
// scope, which releases the port for the HttpThread built with the number. A failed listen gives
// 0.
int free_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Stands for "no such channel" where create_dev_item_thread() wants a reference to a channel's
// unique_ptr. Being a function template, it keeps one empty pointer for each channel type, and the
// reference it returns outlives any Rig.
template <typename T>
std::unique_ptr<T> const& none()
{
    // The pointer object is allocated once and not deleted, so the reference stays valid up to the
    // end of the process and no destructor runs for it during static destruction.
    static std::unique_ptr<T>& nothing = *new std::unique_ptr<T>();
    return nothing;
}

// Reports success when the file opened and all bytes were accepted. WriteOnly truncates, so an
// earlier, longer file is replaced whole. The data is flushed when the QFile leaves scope, after
// the result has been worked out.
bool write_file(QString const& path, QByteArray const& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Read from disk at each call. init() loads it before every test, and the English tests load it
// once more with their translator installed, because the catalogue's labels take the language of
// the moment they are loaded.
QByteArray fixture_catalogue()
{
    return read_file(QStringLiteral(ORX_TEST_DATA_DIR "/info/detailed_config_param.json"));
}

// Words are little-endian and lie at byte 4 * word, so word 165 covers bytes 660 to 663. There is
// no bounds check: the image must hold at least 4 * word + 4 bytes.
quint32 word_of(QByteArray const& image, int word)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<uchar const*>(image.constData()) + 4 * word);
}

// Counterpart of word_of(), with the same precondition on the size. data() detaches the byte array
// first, so a copy that shared its contents before the call keeps the old word.
void set_word(QByteArray& image, int word, quint32 bits)
{
    qToLittleEndian(bits, reinterpret_cast<uchar*>(image.data()) + 4 * word);
}

// Gives the stored pattern of a float, for instance 0x3F800000 for 1.0f. Tests compare these
// patterns rather than float values, so a value that merely prints the same does not pass. memcpy
// avoids reading a float through an integer pointer, which the language does not allow.
quint32 float_bits(float v)
{
    quint32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The words the tool names, from the tables of the word map.
QVector<int> named_words()
{
    // Both ends of a range count, so {76, 121} gives 46 words. The twelve ranges are the twelve
    // groups of the tree and add up to 153 words in ascending order, the order in which the window
    // must list its leaves.
    QVector<int> words;
    QList<QPair<int, int>> const ranges{{1, 11},    {76, 121},  {136, 154}, {165, 172}, {187, 193}, {210, 221},
                                        {237, 241}, {258, 265}, {282, 288}, {305, 310}, {327, 335}, {352, 366}};
    for (auto const& r : ranges)
        for (int w = r.first; w <= r.second; ++w)
            words << w;
    return words;
}

// Words shown as a combo box, each with the key of its label table under "V3_config" in the
// catalogue. The spelling is compared with the key the window stores on the leaf, so it has to
// stay exactly as the catalogue has it. Words 116 and 118 share one table, as do several others.
QMap<int, QString> const enum_keys{{1, "Dirction"},       {116, "SensorType"},       {117, "SensorIsReversal"},
                                   {118, "SensorType"},   {119, "SensorIsReversal"}, {121, "CoilNtcType"},
                                   {165, "CtrlMode"},     {166, "FocThetaSorce"},    {167, "Enable"},
                                   {168, "whetherornot"}, {169, "Enable"},           {170, "Enable"},
                                   {171, "Enable"},       {212, "whetherornot"},     {221, "GateDriverType"}};
// Words held as plain unsigned numbers. With the 15 enum words taken out as well, 131 of the 153
// named words remain as floats; those and these seven make the 138 line edits that editors()
// counts.
QSet<int> const uint_words{136, 139, 143, 146, 187, 210, 309};

// An image whose every named float word holds a value with more than six
// significant digits, enum words labelled codes, and noise elsewhere.
QByteArray sample_image(quint32 seed)
{
    // A fixed seed makes the image repeatable. The seed decides the noise in the unnamed words;
    // the named words are derived from their own numbers and come out the same for every seed.
    QRandomGenerator rng(seed);
    QByteArray image(DetailedConfig::image_size, '\0');
    // Words 1 to 1023 get noise, so a write that disturbs a word the window does not show is
    // noticed. Word 0 is left at zero until the image is sealed.
    for (int w = 1; w < 1024; ++w)
        set_word(image, w, rng.generate());
    // Random bits could be NaN or a code without a label, so the named words are overwritten. Word
    // 136 becomes 1136 and word 2 becomes about 2.4691356, which the window shows as 2.46914:
    // going through that text would lose bits. Word 1 gets -1, word 165 gets 3 and the other enum
    // words get 1.
    for (int w : named_words()) {
        if (enum_keys.contains(w))
            set_word(image, w, w == 1 ? quint32(-1) : (w == 165 ? 3u : 1u));
        else if (uint_words.contains(w))
            set_word(image, w, 1000u + quint32(w));
        else
            set_word(image, w, float_bits(1.2345678f * float(w)));
    }
    // Sealing comes last, once every other word has its final value.
    ActuatorProtocol::seal_config_image(image);
    return image;
}

// Searches the leaves by the word number stored on them. A word without a leaf aborts the program
// through qFatal(), so callers use the result without checking it for null.
QTreeWidgetItem* leaf_of(DetailedConfig& window, int word)
{
    for (QTreeWidgetItem* leaf : window.leaves())
        if (leaf->data(0, DetailedConfig::word_role).toInt() == word)
            return leaf;
    qFatal("no leaf for word %d", word);
    return nullptr;
}

// Null when the word is edited by a combo box, so it fits words outside enum_keys. Word 221
// becomes such a word too when the catalogue lacks its label table.
QLineEdit* edit_of(DetailedConfig& window, int word)
{
    return qobject_cast<QLineEdit*>(window.editor(leaf_of(window, word)));
}

// Null when the word has a line edit; meant for the words in enum_keys while the complete fixture
// catalogue is loaded.
QComboBox* combo_of(DetailedConfig& window, int word)
{
    return qobject_cast<QComboBox*>(window.editor(leaf_of(window, word)));
}

// Compares all 1024 words, word 0 and the unnamed ones included, and lists the differing ones in
// ascending order. Both images must hold 4096 bytes. An expected list such as {5, 93, 165}
// therefore also says that nothing else changed.
QList<int> differing_words(QByteArray const& a, QByteArray const& b)
{
    QList<int> words;
    for (int w = 0; w < 1024; ++w)
        if (word_of(a, w) != word_of(b, w))
            words << w;
    return words;
}

// One actuator in the registry with a thread that talks to nobody, selected
// in a device list; the window reads and writes its stored image.
struct Rig
{
    // The registry works with a pointer to this clock, so the clock is started before it is handed
    // over. No actuator exists yet: a test that wants one calls add().
    Rig()
    {
        clock.start();
        registry.clock = &clock;
        rows.init(&list);
    }
    // Entries are cleared while the list, the rows and the record of sent requests still exist.
    // Member destruction would take the record first, and the entries' signals are connected to
    // lambdas that append to it.
    ~Rig() { registry.clear_dev_item(); }

    // Registers one third-generation actuator, gives it a thread, selects it and starts recording
    // its requests. Without an HTTP channel the requests end in the record; with one they also
    // reach the device behind the address. It selects row 0, so it suits a rig with a single
    // actuator.
    DevItemManager* add(QHostAddress const& ip, std::unique_ptr<HttpThread> const& http = none<HttpThread>())
    {
        registry.add_dev_item(ip, {}, {}, QStringLiteral("3.0.1.2"), QStringLiteral("m"), 3);
        // The actuator's thread has to exist before store(), stored() or a connection to its
        // signals, since all of these go through entry->thread. The four UDP channels are absent,
        // as the window's requests are followed through the entry's own signals.
        registry.create_dev_item_thread(none<UdpCommThread>(), none<UdpCtrlThread>(), none<UdpFastThread>(),
                                        none<UdpLogThread>(), http);
        rows.show_dev_item(list);
        // Making the row current is what selects the actuator: with no current row
        // get_selected_dev_manager() gives null, and the window's buttons then do nothing.
        list.setCurrentRow(0);
        DevItemManager* entry = registry.get_dev_manager(ip);
        // Requests with and without data go into one list in the order they are emitted. A request
        // without data gets an empty image, so the size of the list counts every request of either
        // kind.
        QObject::connect(entry, &DevItemManager::tx_data_signal, &list,
                         [this](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                             sent << qMakePair(name, data.config_image);
                         });
        QObject::connect(entry, &DevItemManager::tx_signal, &list,
                         [this](QString const& name) { sent << qMakePair(name, QByteArray()); });
        return entry;
    }

    // Puts an image into the actuator's record as if it had been read from the device. The window
    // does not learn of it this way: until show_set_config() is called as well, "set" and export
    // are refused.
    static void store(DevItemManager* entry, QByteArray const& image)
    {
        entry->thread->info_data.config_image.set(image);
    }

    // Takes the image back out of the actuator's record, to see that a write did not alter it or
    // to pick up what the HTTP channel has read.
    static QByteArray stored(DevItemManager* entry) { return entry->thread->info_data.config_image.get(); }

    // Declared ahead of the registry that points to it, so that it is destroyed after it. In the
    // same way the rows follow the registry they are built on.
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    SelectionRows rows{registry};
    QList<QPair<QString, QByteArray>> sent;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, calling initTestCase() once and
// init() and cleanup() around each test and each of its data rows. A slot named with "_data"
// supplies the rows of the test it is named after. State that outlives a row is limited to what
// init() and cleanup() put back: the catalogue and the static file dialog seam.
class TstInfoDetailedConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form_as_built();
    void word_map_matches_the_tables();
    void labels_data();
    void labels();
    void groups_data();
    void groups();
    void editors_data();
    void editors();
    void catalogue_without_a_key();
    void text_forms_data();
    void text_forms();
    void show_config_touches_one_column();
    void untouched_write_keeps_every_bit();
    void edit_two_words_and_set();
    void empty_editor_and_unlabelled_code_keep_the_word();
    void invalid_values_are_refused_data();
    void invalid_values_are_refused();
    void set_and_export_need_an_image();
    void another_selection_empties_the_window();
    void export_writes_the_stored_image();
    void export_on_a_full_disk_keeps_the_old_file();
    void export_dialog_can_be_read_data();
    void export_dialog_can_be_read();
    void nothing_selected_sends_nothing();
    void presets();
    void retranslate_keeps_editors();
    void simulator_round_trip();
    void columns_fit_the_window_data();
    void columns_fit_the_window();
    void screenshots();

private:
    // Renewed for each row, so toast_texts() returns only what the current one raised. Windows
    // borrow it as a plain pointer; they are locals of the test and are gone before cleanup()
    // releases it.
    std::unique_ptr<NotifyManager> notify;
    // A folder of its own for every row, removed with its contents by cleanup(). Export targets,
    // presets and the small disk's mount point lie in it.
    std::unique_ptr<QTemporaryDir> work;
};

void TstInfoDetailedConfig::initTestCase()
{
    // Keeps Qt's sockets from going through a proxy set up on the machine, which could not reach
    // these loopback addresses.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // A queued connection can carry this type only after it is registered, so this comes before
    // any rig connects tx_data_signal.
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
    init_shell_resources();
    // An unreadable fixture stops the program here, with one failure instead of one for each test.
    QVERIFY(!fixture_catalogue().isEmpty());
}

void TstInfoDetailedConfig::init()
{
    // The catalogue is global and some tests replace it, with a reduced one or with one loaded in
    // English, so every row starts by loading the full one again. It has to be in place before a
    // window is built, because the type list and the combo boxes are filled from it.
    QVERIFY(ActuatorProtocol::datafile_init(fixture_catalogue()));
    notify = std::make_unique<NotifyManager>();
    // Leaves room for the longest list of toasts the tests read back, the six of
    // set_and_export_need_an_image().
    notify->setMaxCount(20);
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    DetailedConfig::save_file_seam = nullptr;
}

void TstInfoDetailedConfig::cleanup()
{
    // The seam is static, while the lambdas put into it capture locals of a test by reference. A
    // failed check returns from the test early, so it is cleared here rather than relying on the
    // test to do it.
    DetailedConfig::save_file_seam = nullptr;
    notify.reset();
    work.reset();
}

// Checks the window as it is before anything is selected or loaded: the rig has no actuator, so
// the title carries no address.
void TstInfoDetailedConfig::form_as_built()
{
    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    QVERIFY(w.isWindow());
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    QCOMPARE(w.windowTitle(), QStringLiteral("参数列表"));
    QCOMPARE(w.minimumSize(), QSize(900, 500));
    QCOMPARE(w.size(), QSize(900, 500));
    auto* tree = w.ui->treeWidget;
    QVERIFY(tree);
    QCOMPARE(tree->columnCount(), 4);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("参数名称"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("获取临时值"));
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("获取保存值"));
    QCOMPARE(tree->headerItem()->text(3), QStringLiteral("设置值"));
    QCOMPARE(tree->columnWidth(3), 150);
    QVERIFY(tree->isAnimated());
    QCOMPARE(w.ui->get_cfg_btn->text(), QStringLiteral("获取"));
    QCOMPARE(w.ui->set_cfg_btn->text(), QStringLiteral("设置"));
    QCOMPARE(w.ui->export_2->text(), QStringLiteral("导出"));
    auto* a_type = w.ui->a_type;
    QStringList types;
    for (int i = 0; i < a_type->count(); ++i)
        types << a_type->itemText(i);
    // The types follow an empty first entry, which stands for "no type chosen". Catalogue entries
    // therefore start at index 1.
    QCOMPARE(types, QStringList{""} + ActuatorProtocol::v3_actuator_type_json.keys());
    QCOMPARE(types.at(1), QStringLiteral("ORX-V3-60"));
    // Construction runs no handler.
    QCOMPARE(w.ui->sub_version->count(), 0);
    // No request may leave the window while it is being built. The empty sub-version box checked
    // just above belongs to the same rule: choosing even the empty type would have put one empty
    // item into it, as presets() shows.
    QVERIFY(rig.sent.isEmpty());
}

void TstInfoDetailedConfig::word_map_matches_the_tables()
{
    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    auto* tree = w.ui->treeWidget;
    // The 173 items are 12 groups, 2 NTC items, 6 segments and 153 leaves. The iterator walks
    // collapsed items too, so nothing needs to be expanded first.
    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++items;
    QCOMPARE(items, 173);
    QCOMPARE(tree->topLevelItemCount(), 12);

    QVector<int> words;
    // Type and key are taken from the roles stored on each leaf, since these decide how a word is
    // shown and parsed. A word found in neither of the two tables at the top must be a float.
    for (QTreeWidgetItem* leaf : w.leaves()) {
        QCOMPARE(leaf->childCount(), 0);
        int const word = leaf->data(0, DetailedConfig::word_role).toInt();
        words << word;
        auto const type = Type(leaf->data(0, DetailedConfig::type_role).toInt());
        const QString key = leaf->data(0, DetailedConfig::key_role).toString();
        if (enum_keys.contains(word)) {
            QCOMPARE(type, Type::Enum);
            QCOMPARE(key, enum_keys.value(word));
        } else if (uint_words.contains(word)) {
            QCOMPARE(type, Type::Uint32);
        } else {
            QCOMPARE(type, Type::Float32);
        }
    }
    // One comparison covers missing, doubled and misplaced words.
    QCOMPARE(words, named_words()); // tree order is ascending word order
    QCOMPARE(words.size(), 153);

    // The sensor group's inner items and the NTC coefficient words.
    QTreeWidgetItem* sensors = tree->topLevelItem(1);
    // Two NTC items holding words 76 to 115, followed by the six leaves for words 116 to 121.
    QCOMPARE(sensors->childCount(), 8);
    const QStringList inner{"绕组NTC系数", "MOS NTC系数"};
    QList<QStringList> const segments{{"绕组NTC [MAX-高]段函数", "绕组NTC [高-中]段函数", "绕组NTC [中-MIN]段函数"},
                                      {"MOS NTC [MAX-高]段函数", "MOS NTC [高-中]段函数", "MOS NTC [中-MIN]段函数"}};
    // Each NTC item has five plain leaves and then three segments of five coefficients. Segment s
    // and letter j give first + 5 * s + j: for the winding, segment 2 and letter c make 81 + 10 +
    // 2 = 93; for the MOS item, segment 1 and letter d make 101 + 5 + 3 = 109.
    int const first_coefficient[2] = {81, 101};
    for (int n = 0; n < 2; ++n) {
        QTreeWidgetItem* item = sensors->child(n);
        QCOMPARE(item->text(0), inner.at(n));
        QCOMPARE(item->childCount(), 8);
        QCOMPARE(item->child(4)->text(0), QStringLiteral("GND分压电阻"));
        for (int s = 0; s < 3; ++s) {
            QTreeWidgetItem* segment = item->child(5 + s);
            QCOMPARE(segment->text(0), segments.at(n).at(s));
            QCOMPARE(segment->childCount(), 5);
            for (int j = 0; j < 5; ++j) {
                QCOMPARE(segment->child(j)->text(0), QString(QChar('a' + j)));
                QCOMPARE(segment->child(j)->data(0, DetailedConfig::word_role).toInt(),
                         first_coefficient[n] + 5 * s + j);
            }
        }
    }
    // Labels of a few words, spaces as stored.
    QCOMPARE(leaf_of(w, 1)->text(0), QStringLiteral("方向"));
    QCOMPARE(leaf_of(w, 121)->text(0), QStringLiteral("绕组NTC启用标志"));
    QCOMPARE(leaf_of(w, 136)->text(0), QStringLiteral("位置环分频"));
    QCOMPARE(leaf_of(w, 221)->text(0), QStringLiteral("预驱类型"));
    QCOMPARE(leaf_of(w, 309)->text(0), QStringLiteral("摩擦补偿校准成功标志"));
    QCOMPARE(leaf_of(w, 352)->text(0), QStringLiteral(" Iq保护电流"));
    QCOMPARE(leaf_of(w, 357)->text(0), QStringLiteral(" 过温保护时间 秒"));
    QCOMPARE(leaf_of(w, 366)->text(0), QStringLiteral("低压阈值"));
}

// Every named word's label and type, both languages, from a table written
// out of the word map's documentation (tests/data/info/word_map.tsv).
void TstInfoDetailedConfig::labels_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    // Empty lines are skipped here and lines starting with '#' in the loop. Cells, in contrast,
    // are split with empty ones kept, so a row without an English label still has four.
    const QStringList lines = QString::fromUtf8(read_file(QStringLiteral(ORX_TEST_DATA_DIR "/info/word_map.tsv")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int rows = 0;
    for (QString const& line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 4);
        QString const& type = cells.at(1);
        // Anything other than "enum" or "uint32" counts as a float, so a misspelt type shows up as
        // a mismatch in labels() and not here.
        int const t = type == QLatin1String("enum")
                          ? int(Type::Enum)
                          : (type == QLatin1String("uint32") ? int(Type::Uint32) : int(Type::Float32));
        QTest::addRow("word %s", qPrintable(cells.at(0))) << cells.at(0).toInt() << t << cells.at(2) << cells.at(3);
        ++rows;
    }
    // Guards against a table that lost lines: without it the missing words would simply not be
    // tested.
    QCOMPARE(rows, 153);
}

// The window is built in Chinese and then retranslated in place, so this also shows that
// retranslateUi() reaches every leaf. The type is compared once, as the language has no bearing on
// it.
void TstInfoDetailedConfig::labels()
{
    QFETCH(int, word);
    QFETCH(int, type);
    QFETCH(QString, zh);
    QFETCH(QString, en);

    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    QTreeWidgetItem* leaf = leaf_of(w, word);
    QCOMPARE(leaf->text(0), zh);
    QCOMPARE(leaf->data(0, DetailedConfig::type_role).toInt(), type);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
    QCoreApplication::installTranslator(&translator);
    w.retranslateUi();
    // The texts were written into the items by retranslateUi(), so the translator can go before
    // they are compared and does not stay installed if a check fails.
    QCoreApplication::removeTranslator(&translator);
    // Three cases: a row with an English label must match it, a one-character label such as a
    // coefficient's letter stays unchanged, and any other label must at least hold no character
    // from the range U+4E00 to U+9FFF, which would mean it was left untranslated.
    if (!en.isEmpty())
        QCOMPARE(leaf->text(0), en);
    else if (zh.size() == 1)
        QCOMPARE(leaf->text(0), zh); // the segment letters stay as they are
    else
        QVERIFY(!leaf->text(0).contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
}

void TstInfoDetailedConfig::groups_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("leaves");
    // Position in the table is the group's position in the tree. Groups are unbroken runs of
    // words, so the last column equals last - first + 1, as in 121 - 76 + 1 = 46.
    const struct
    {
        char const* zh;
        char const* en;
        int first, last, leaves;
    } rows[] = {
        {"执行器基础参数", "Basic actuator parameters", 1, 11, 11},
        {"执行器传感器参数", "Actuator sensor parameters", 76, 121, 46},
        {"执行器控制参数", "Actuator control parameters", 136, 154, 19},
        {"执行器功能参数", "Actuator function parameters", 165, 172, 8},
        {"电机参数", "Motor parameters", 187, 193, 7},
        {"硬件参数", "Hardware parameters", 210, 221, 12},
        {"强拖控制参数", "Open-loop start parameters", 237, 241, 5},
        {"无感控制参数", "Sensorless control parameters", 258, 265, 8},
        {"力矩标定参数", "Torque calibration parameters", 282, 288, 7},
        {"摩擦补偿参数", "Friction compensation parameters", 305, 310, 6},
        {"绕组温度电流参数", "Winding temperature current parameters", 327, 335, 9},
        {"错误检测参数", "Error detection parameters", 352, 366, 15},
    };
    for (int i = 0; i < 12; ++i)
        QTest::addRow("%d %s", i + 1, rows[i].en) << i << QString::fromUtf8(rows[i].zh) << QString::fromUtf8(rows[i].en)
                                                  << rows[i].first << rows[i].last << rows[i].leaves;
}

void TstInfoDetailedConfig::groups()
{
    QFETCH(int, index);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, leaves);

    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    auto* tree = w.ui->treeWidget;
    QTreeWidgetItem* group = tree->topLevelItem(index);
    QCOMPARE(group->text(0), zh);
    QVector<int> words;
    for (QTreeWidgetItem* leaf : w.leaves()) {
        // A leaf can lie up to three levels below its group. Word 93 climbs from its segment to
        // the NTC item and then to the sensor group, so looking at the direct parent would miss
        // it.
        QTreeWidgetItem* top = leaf;
        while (top->parent())
            top = top->parent();
        if (top == group)
            words << leaf->data(0, DetailedConfig::word_role).toInt();
    }
    QCOMPARE(words.size(), leaves);
    QCOMPARE(words.first(), first);
    QCOMPARE(words.last(), last);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
    QCoreApplication::installTranslator(&translator);
    w.retranslateUi();
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(group->text(0), en);
    // With no translator installed a second retranslation must bring the Chinese source texts
    // back, so switching the language works in both directions.
    w.retranslateUi();
    QCOMPARE(group->text(0), zh);
}

void TstInfoDetailedConfig::editors_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<qreal>("font_scale");
    QTest::addRow("chinese") << false << 1.0;
    QTest::addRow("english") << true << 1.0;
    // Names wider than the window, as a wider font or a longer translation
    // makes them.
    QTest::addRow("chinese wide font") << false << 2.0;
    QTest::addRow("english wide font") << true << 1.6;
}

void TstInfoDetailedConfig::editors()
{
    QFETCH(bool, english);
    QTranslator translator;
    // The translator must be in place before both the catalogue and the window are made: this test
    // checks texts set during construction, without calling retranslateUi(). It can be removed
    // directly afterwards because the texts are already stored.
    if (english) {
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        // The catalogue's labels follow the language it was loaded in.
        QVERIFY(ActuatorProtocol::datafile_init(fixture_catalogue()));
    }
    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    if (english)
        QCoreApplication::removeTranslator(&translator);

    QCOMPARE(leaf_of(w, 171)->text(0), english ? QStringLiteral("Soft limits enabled") : QStringLiteral("软限位使能"));
    QCOMPARE(leaf_of(w, 366)->text(0), english ? QStringLiteral("Undervoltage threshold") : QStringLiteral("低压阈值"));
    int combos = 0, edits = 0;
    for (QTreeWidgetItem* leaf : w.leaves()) {
        int const word = leaf->data(0, DetailedConfig::word_role).toInt();
        QWidget* editor = w.editor(leaf);
        QVERIFY2(editor, qPrintable(QString::number(word)));
        if (enum_keys.contains(word)) {
            auto* combo = qobject_cast<QComboBox*>(editor);
            QVERIFY2(combo, qPrintable(QString::number(word)));
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            const QStringList labels = ActuatorProtocol::v3_config_json.value(enum_keys.value(word)).toObject().keys();
            // The labels follow an empty entry that is current at first. It means "keep the word
            // as it is", just as an empty line edit does.
            QCOMPARE(items, QStringList{""} + labels);
            QCOMPARE(combo->currentIndex(), 0);
            ++combos;
        } else {
            auto* edit = qobject_cast<QLineEdit*>(editor);
            QVERIFY2(edit, qPrintable(QString::number(word)));
            QVERIFY(edit->text().isEmpty());
            ++edits;
        }
    }
    // Together 153, one editor for each named word.
    QCOMPARE(combos, 15);
    QCOMPARE(edits, 138);
    // Groups and inner items have no editor.
    auto* tree = w.ui->treeWidget;
    // Column 3 is the one that holds the editors.
    QVERIFY(tree->itemWidget(tree->topLevelItem(1), 3) == nullptr);
    QVERIFY(tree->itemWidget(tree->topLevelItem(1)->child(0), 3) == nullptr);
    // The empty entry moves every label up by one place. The position is not the word's code:
    // "velocity" stands for code 2 here, and the direction word has a label whose code is -1.
    QCOMPARE(combo_of(w, 165)->itemText(3), QStringLiteral("velocity"));
}

void TstInfoDetailedConfig::catalogue_without_a_key()
{
    // A parameter file without "GateDriverType": word 221 gets a line edit
    // and is read and written as a plain code.
    QJsonObject root = QJsonDocument::fromJson(fixture_catalogue()).object();
    // toObject() returns a copy, so the shortened object has to be put back into the root before
    // the catalogue is written out again.
    QJsonObject choices = root.value(QStringLiteral("V3_config")).toObject();
    choices.remove(QStringLiteral("GateDriverType"));
    root.insert(QStringLiteral("V3_config"), choices);
    // Replaces the catalogue that init() loaded, and must do so before the window is built, since
    // the kind of editor is chosen at that point. The next test's init() restores the full one.
    QVERIFY(ActuatorProtocol::datafile_init(QJsonDocument(root).toJson()));

    Rig rig;
    DevItemManager* entry = rig.add(address(1));
    DetailedConfig w(rig.registry, nullptr);
    QLineEdit* edit = edit_of(w, 221);
    QVERIFY(edit);
    QByteArray image = sample_image(7);
    // Stored as 0xFFFFFFFD. Although the label table is gone, the word is still read as a signed
    // code, so the text says -3 and not 4294967293.
    set_word(image, 221, quint32(-3));
    Rig::store(entry, image);
    w.show_set_config(image);
    w.show_config(image, 2);
    // The stored and the new column say the same of the same word.
    QCOMPARE(edit->text(), QStringLiteral("未知 (-3)"));
    QCOMPARE(leaf_of(w, 221)->text(2), QStringLiteral("未知 (-3)"));
    edit->setText(QStringLiteral("5"));
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    // Word 0 is part of the comparison too: the image the window hands over keeps it unchanged
    // although another word was edited.
    QCOMPARE(differing_words(rig.sent.at(0).second, image), QList<int>{221});
    QCOMPARE(word_of(rig.sent.at(0).second, 221), 5u);
}

void TstInfoDetailedConfig::text_forms_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<QString>("text");

    // Floats are shown with six significant digits in the "g" form. It turns to an exponent once
    // the decimal exponent reaches 6 or falls below -4: 123456 and 0.0001 stay plain, while
    // 1234567 becomes 1.23457e+06 and 0.00001 becomes 1e-05.
    QTest::addRow("float 1.2345678") << 2 << float_bits(1.2345678f) << "1.23457";
    QTest::addRow("float 1e7") << 3 << float_bits(10000000.0f) << "1e+07";
    QTest::addRow("float 0.00001") << 4 << float_bits(0.00001f) << "1e-05";
    QTest::addRow("float 0.0001") << 5 << float_bits(0.0001f) << "0.0001";
    QTest::addRow("float -2.5") << 120 << float_bits(-2.5f) << "-2.5";
    QTest::addRow("float 123456") << 6 << float_bits(123456.0f) << "123456";
    QTest::addRow("float 1234567") << 7 << float_bits(1234567.0f) << "1.23457e+06";
    QTest::addRow("float zero") << 366 << 0u << "0";
    QTest::addRow("coefficient d of MOS [high-mid]") << 109 << float_bits(0.5f) << "0.5";
    // The same bits appear again below under an enum word. There they are read as signed and mean
    // -1, so the word's type alone decides the text.
    QTest::addRow("uint all bits") << 136 << 0xFFFFFFFFu << "4294967295";
    QTest::addRow("uint pole pairs") << 187 << 14u << "14";
    QTest::addRow("uint friction flag") << 309 << 1u << "1";
    QTest::addRow("enum all bits is -1") << 1 << 0xFFFFFFFFu << "反向";
    QTest::addRow("enum direction 1") << 1 << 1u << "正向";
    QTest::addRow("enum ctrl mode velocity") << 165 << 2u << "velocity";
    QTest::addRow("enum sensor type optical") << 118 << 2u << "optical";
    QTest::addRow("enum gate driver") << 221 << 1u << "FD6288";
    QTest::addRow("enum unlisted") << 167 << 7u << "未知 (7)";
}

// Stored column and editor must give the same text for the same bits. The last check cuts the
// image one byte before the end of the word: word 2 needs bytes 8 to 11, but 4 * 2 + 3 leaves just
// bytes 0 to 10, and the result is an empty text.
void TstInfoDetailedConfig::text_forms()
{
    QFETCH(int, word);
    QFETCH(quint32, bits);
    QFETCH(QString, text);

    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    // All other words are zero and the image is not sealed: showing an image asks for neither.
    QByteArray image(DetailedConfig::image_size, '\0');
    set_word(image, word, bits);
    w.show_config(image, 2);
    QCOMPARE(leaf_of(w, word)->text(2), text);
    w.show_set_config(image);
    QWidget* editor = w.editor(leaf_of(w, word));
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        QCOMPARE(combo->currentText(), text); // the stored column's text, also for an unnamed code
    else
        QCOMPARE(qobject_cast<QLineEdit*>(editor)->text(), text);
    // Loading the same image twice gives the same texts.
    w.show_config(image, 2);
    QCOMPARE(leaf_of(w, word)->text(2), text);

    // Short images are never read past their end.
    QCOMPARE(DetailedConfig::word_text(image.left(4 * word + 3), word, Type::Float32, QString()), QString());
}

void TstInfoDetailedConfig::show_config_touches_one_column()
{
    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    const QByteArray image = sample_image(3);
    // Not a number on purpose. Editors are parsed on "set", so such text may stand there, and
    // loading the stored column must leave it alone.
    edit_of(w, 2)->setText(QStringLiteral("typed"));
    w.show_config(image, 2);
    for (QTreeWidgetItem* leaf : w.leaves()) {
        QVERIFY(leaf->text(1).isEmpty());
        QVERIFY(!leaf->text(2).isEmpty());
    }
    QCOMPARE(leaf_of(w, 2)->text(0), QStringLiteral("减速比"));
    QCOMPARE(edit_of(w, 2)->text(), QStringLiteral("typed"));
    // A short image shows nothing for the words it does not hold.
    w.show_config(image.left(400), 2);
    // 400 bytes hold words 0 to 99. Word 99 is the last one shown, while words 100 and 366, filled
    // by the full image just before, have to be emptied again.
    QVERIFY(!leaf_of(w, 99)->text(2).isEmpty());
    QVERIFY(leaf_of(w, 100)->text(2).isEmpty());
    QVERIFY(leaf_of(w, 366)->text(2).isEmpty());
}

// Guards against a write that rebuilds every word from its text. Word 2 holds about 2.4691356 but
// its editor shows 2.46914, and parsing that would give other bits. The image sent must equal the
// loaded one in all 4096 bytes.
void TstInfoDetailedConfig::untouched_write_keeps_every_bit()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(2));
    DetailedConfig w(rig.registry, nullptr);
    const QByteArray image = sample_image(11);
    Rig::store(entry, image);
    w.show_set_config(image);
    QCOMPARE(edit_of(w, 2)->text(), QStringLiteral("2.46914"));
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.sent.at(0).first, QStringLiteral("rmaio_set_ctrl_config"));
    QCOMPARE(rig.sent.at(0).second, image);
    QCOMPARE(Rig::stored(entry), image);
}

void TstInfoDetailedConfig::edit_two_words_and_set()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(3));
    DetailedConfig w(rig.registry, nullptr);
    const QByteArray image = sample_image(12);
    Rig::store(entry, image);
    w.show_set_config(image);
    w.show_config(image, 2);

    QLineEdit* max_speed = edit_of(w, 5);
    // The editor already shows the loaded value, 6.17284. Selecting it makes the typed keys
    // replace it instead of adding to it.
    max_speed->selectAll();
    QTest::keyClicks(max_speed, QStringLiteral("12.5"));
    combo_of(w, 165)->setCurrentText(QStringLiteral("velocity"));
    QLineEdit* coefficient = edit_of(w, 93); // winding [mid-MIN] c
    // Surrounding spaces and an exponent are accepted in a typed value; this one must be stored as
    // 0.001f.
    coefficient->setText(QStringLiteral(" 1e-3 "));
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);

    QCOMPARE(rig.sent.size(), 1);
    const QByteArray out = rig.sent.at(0).second;
    QCOMPARE(out.size(), DetailedConfig::image_size);
    // The order is that of differing_words(), ascending, and not the order of the edits.
    QCOMPARE(differing_words(out, image), (QList<int>{5, 93, 165}));
    QCOMPARE(word_of(out, 5), float_bits(12.5f));
    QCOMPARE(word_of(out, 93), float_bits(0.001f));
    QCOMPARE(word_of(out, 165), 2u);
    // A write goes out as a changed copy. The record keeps the last image read from the device.
    QCOMPARE(Rig::stored(entry), image); // the stored image itself stays
    // Columns 2 and 3 keep what they show until the next read.
    QCOMPARE(leaf_of(w, 5)->text(2), QString::number(double(1.2345678f * 5.0f), 'g', 6));
    QCOMPARE(max_speed->text(), QStringLiteral("12.5"));
}

void TstInfoDetailedConfig::empty_editor_and_unlabelled_code_keep_the_word()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(4));
    DetailedConfig w(rig.registry, nullptr);
    QByteArray image = sample_image(13);
    // Takes the place of the labelled code 1 that sample_image() gives this word.
    set_word(image, 167, 7u); // no label under "Enable"
    Rig::store(entry, image);

    // Before any load the editors stand for no image of this actuator:
    // nothing is written (empty editors would only have kept the words).
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 0);

    // After a load: a combo that was showing a label shows the unlabelled
    // code as the stored column does; left so, the code goes back.
    combo_of(w, 167)->setCurrentText(QStringLiteral("Enable"));
    w.show_set_config(image);
    QCOMPARE(combo_of(w, 167)->currentText(), QStringLiteral("未知 (7)"));
    // The three ways of leaving a word alone: a cleared edit, an edit holding nothing but spaces,
    // and a combo box on its empty entry. None of them is an error or a zero.
    edit_of(w, 6)->clear();
    edit_of(w, 136)->setText(QStringLiteral("   "));
    combo_of(w, 166)->setCurrentIndex(0);
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.sent.at(0).second, image);

    // Choosing a label writes its code.
    combo_of(w, 167)->setCurrentText(QStringLiteral("Disable"));
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    // The edit from 7 to 0 is the one difference; the three emptied editors still keep their words
    // in this second write.
    QCOMPARE(differing_words(rig.sent.at(1).second, image), QList<int>{167});
    QCOMPARE(word_of(rig.sent.at(1).second, 167), 0u);
    QVERIFY(toast_texts(*notify).isEmpty());
}

void TstInfoDetailedConfig::invalid_values_are_refused_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<quint32>("bits");

    // Each refused row is caught by a different rule. "1e50" is a valid double but beyond the
    // float range, and "inf" and "nan" are texts that Qt's number parsing accepts, so they need a
    // check of their own. A comma is not taken as a decimal point.
    QTest::addRow("float letters") << 2 << "abc" << true << 0u;
    QTest::addRow("float comma") << 2 << "1,5" << true << 0u;
    QTest::addRow("float overflow") << 2 << "1e50" << true << 0u;
    QTest::addRow("float inf") << 2 << "inf" << true << 0u;
    QTest::addRow("float nan") << 2 << "nan" << true << 0u;
    QTest::addRow("float exponent") << 2 << "2.5e3" << false << float_bits(2500.0f);
    QTest::addRow("float negative") << 360 << "-0.75" << false << float_bits(-0.75f);
    // An unsigned word takes plain decimal digits from 0 to 4294967295. 4294967296 is one more
    // than 32 bits can hold, and a hexadecimal prefix is not understood.
    QTest::addRow("uint negative") << 136 << "-1" << true << 0u;
    QTest::addRow("uint too large") << 136 << "4294967296" << true << 0u;
    QTest::addRow("uint fraction") << 136 << "2.5" << true << 0u;
    QTest::addRow("uint hex") << 136 << "0x10" << true << 0u;
    QTest::addRow("uint max") << 136 << "4294967295" << false << 0xFFFFFFFFu;
    QTest::addRow("uint zero") << 309 << "0" << false << 0u;
}

void TstInfoDetailedConfig::invalid_values_are_refused()
{
    QFETCH(int, word);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(quint32, bits);

    Rig rig;
    DevItemManager* entry = rig.add(address(5));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    const QByteArray image = sample_image(14);
    Rig::store(entry, image);
    w.show_set_config(image);
    edit_of(w, word)->setText(text);
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    // One bad value stops the whole write: nothing is sent, and a single warning names the
    // parameter. The label is trimmed for the message because some labels, such as that of word
    // 352, are stored with a leading space.
    if (refused) {
        QVERIFY(rig.sent.isEmpty());
        QCOMPARE(toast_texts(*notify),
                 QStringList{QStringLiteral("警告|参数值无效：") + leaf_of(w, word)->text(0).trimmed()});
    } else {
        QCOMPARE(rig.sent.size(), 1);
        QCOMPARE(differing_words(rig.sent.at(0).second, image), QList<int>{word});
        QCOMPARE(word_of(rig.sent.at(0).second, word), bits);
    }
}

void TstInfoDetailedConfig::set_and_export_need_an_image()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(6));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    // Counting the calls shows that export refuses before it asks for a file name, so the user
    // does not choose a file in vain.
    int dialogs = 0;
    const QString target = work->filePath(QStringLiteral("none.bin"));
    DetailedConfig::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) {
        ++dialogs;
        return target;
    };
    // Nothing stored, one byte short of 4096, and one word too long. Each of them must bring a
    // refusal from both buttons, which makes the six toasts expected below, in pairs.
    for (QByteArray const& stored : {QByteArray(), QByteArray(4095, '\x01'), QByteArray(4100, '\x01')}) {
        Rig::store(entry, stored);
        QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
        QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    }
    QVERIFY(rig.sent.isEmpty());
    QCOMPARE(dialogs, 0);
    QVERIFY(!QFile::exists(target));
    const QString set_refused = QStringLiteral("警告|尚未获取配置参数，无法设置");
    const QString export_refused = QStringLiteral("警告|尚未获取配置参数，无法导出");
    QCOMPARE(toast_texts(*notify),
             (QStringList{set_refused, export_refused, set_refused, export_refused, set_refused, export_refused}));
}

// The window shows one actuator's image; when the information page's
// selection moves to another one, both value columns empty and "set" and
// export refuse until that actuator's own image is loaded. The same
// actuator selected again keeps what the window shows.
void TstInfoDetailedConfig::another_selection_empties_the_window()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(9));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    // An empty name stands for a cancelled dialog. Should export get past its refusal, it would
    // end here and not wait in a real modal dialog.
    DetailedConfig::save_file_seam = [](QWidget*, QString const&, QString const&, QString const&) { return QString(); };
    const QByteArray image = sample_image(21);
    Rig::store(entry, image);
    w.show_set_config(image);
    w.show_config(image, 2);
    // Loading an image ties the window to the actuator selected at that moment. follow_selection()
    // compares against this address to decide whether to empty the window.
    QCOMPARE(w.image_ip(), entry->ip_str);
    edit_of(w, 6)->setText(QStringLiteral("77"));
    w.follow_selection(entry->ip_str);
    QCOMPARE(edit_of(w, 6)->text(), QStringLiteral("77"));

    // The title names the actuator the window reads and writes.
    QCOMPARE(w.windowTitle(), QStringLiteral("参数列表 - ") + entry->ip_str);
    // No entry of the registry has this address. The change of address alone makes the window drop
    // its image.
    w.follow_selection(QStringLiteral("127.0.9.99"));
    QCOMPARE(w.windowTitle(), QStringLiteral("参数列表 - 127.0.9.99"));
    QCOMPARE(w.image_ip(), QString());
    for (QTreeWidgetItem* leaf : w.leaves()) {
        QCOMPARE(leaf->text(2), QString());
        QWidget* editor = w.editor(leaf);
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            QCOMPARE(combo->currentIndex(), 0);
        else
            QCOMPARE(qobject_cast<QLineEdit*>(editor)->text(), QString());
    }
    // Back on the first actuator, with its image still stored: the window
    // no longer stands for it until its image is loaded again.
    w.follow_selection(entry->ip_str);
    // The selected actuator still has a full image in its record, so the refusal comes from what
    // the window holds and not from what is stored.
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    QVERIFY(rig.sent.isEmpty());
    QCOMPARE(toast_texts(*notify), (QStringList{QStringLiteral("警告|尚未获取配置参数，无法设置"),
                                                QStringLiteral("警告|尚未获取配置参数，无法导出")}));
    // Loading the image again lifts the refusal, and the write carries it unchanged: the 77 typed
    // earlier went when the window was emptied.
    w.show_set_config(image);
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.sent.at(0).second, image);
    DetailedConfig::save_file_seam = nullptr;
}

void TstInfoDetailedConfig::export_writes_the_stored_image()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(7));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    const QByteArray image = sample_image(15);
    Rig::store(entry, image);
    w.show_set_config(image);
    edit_of(w, 2)->setText(QStringLiteral("99")); // edits are not exported

    // Captured by reference in the seam below, so changing it later steers the same lambda through
    // success, cancellation and a failing path.
    QString answer = work->filePath(QStringLiteral("cfg")); // no extension added
    QString caption, filter;
    DetailedConfig::save_file_seam = [&](QWidget* parent, QString const& c, QString const& dir, QString const& f) {
        // A wrong parent or a preset folder ends as a cancelled dialog. Caption and filter then
        // stay empty and the comparisons after the click fail.
        if (parent != &w || !dir.isEmpty())
            return QString();
        caption = c;
        filter = f;
        return answer;
    };
    // Longer than the image's 4096 bytes, so a write that did not replace the old file would leave
    // a tail behind.
    QVERIFY(write_file(answer, QByteArray(9000, 'x'))); // replaced whole
    QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("请输入保存文件名(bin)"));
    QCOMPARE(filter, QStringLiteral("(*.bin)"));
    QCOMPARE(read_file(answer), image);
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("成功|配置参数已导出")});
    QCOMPARE(notify->shownToasts().at(0)->data().value(QStringLiteral("icon")).toString(),
             QStringLiteral(":img/ok.svg"));

    // Cancelled: nothing happens.
    answer.clear();
    QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    QCOMPARE(toast_texts(*notify).size(), 1);

    // A file that cannot be written is reported.
    answer = work->filePath(QStringLiteral("no/such/folder/cfg.bin"));
    // The folder does not exist and export must not create it; the failure is reported with a
    // warning.
    QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    QCOMPARE(toast_texts(*notify).last(), QStringLiteral("警告|配置参数导出失败"));
    QVERIFY(!QFile::exists(answer));
    QVERIFY(rig.sent.isEmpty());
}

// The image (4096 bytes, which fail only when they are flushed) exported
// over an earlier export on a disk that is full: the earlier file stays
// byte for byte and the export is reported as failed.
void TstInfoDetailedConfig::export_on_a_full_disk_keeps_the_old_file()
{
    // The mount needs rights that an ordinary user lacks, in which case the test is skipped rather
    // than failed.
    small_disk::Mounted disk(work->filePath(QStringLiteral("disk")), 32);
    if (!disk.ok)
        QSKIP("no mount namespace of our own (not root)");
    Rig rig;
    DevItemManager* entry = rig.add(address(7));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    const QByteArray image = sample_image(15);
    Rig::store(entry, image);
    w.show_set_config(image);
    const QString answer = disk.folder + QStringLiteral("/cfg.bin");
    const QByteArray earlier = sample_image(16);
    // The order matters: the earlier export has to be complete before the rest of the disk is used
    // up. The two images come from different seeds and so differ in their unnamed words, which
    // lets the comparison tell which of them is in the file.
    QVERIFY(write_file(answer, earlier));
    QVERIFY(small_disk::fill(disk.folder));
    DetailedConfig::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return answer; };
    QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    QCOMPARE(read_file(answer), earlier);
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告|配置参数导出失败")});
    // Nothing but the old export and the file that filled the disk may remain, so a failed export
    // must not leave a partial file next to them.
    QCOMPARE(QDir(disk.folder).entryList(QDir::Files), (QStringList{"cfg.bin", "filler"}));
}

void TstInfoDetailedConfig::export_dialog_can_be_read_data()
{
    QTest::addColumn<bool>("english");
    QTest::addRow("chinese") << false;
    QTest::addRow("english") << true;
}

void TstInfoDetailedConfig::export_dialog_can_be_read()
{
    // Qt's own save dialog, as on a desktop that offers none, opened by the
    // export button: the window's dark style sheet must not reach its lists.
    QFETCH(bool, english);
    // Makes Qt draw its own dialog, whose widgets can be inspected. The seam was cleared by
    // init(), so the export button opens the real one.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    // Remembered because the working directory belongs to the whole process, and cleanup() removes
    // the folder that it points to during this test.
    const QString before = QDir::currentPath();
    // Gives the dialog an entry to list, so that there is text in its lists to be judged.
    QVERIFY(QDir().mkpath(work->filePath(QStringLiteral("configs"))));
    QDir::setCurrent(work->path()); // the folder the dialog lists
    Rig rig;
    DevItemManager* entry = rig.add(address(7));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    w.retranslateUi();
    const QByteArray image = sample_image(15);
    Rig::store(entry, image);
    w.show_set_config(image);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Starts out as a failure, so the test cannot pass when the inspection does not run. The
    // callback overwrites it, with an empty text if all can be read.
    QString fault = QStringLiteral("never opened");
    // Has to be set up before the click: the dialog is modal, so the click does not return until
    // it has been closed.
    readable::when_modal([&fault](QWidget* dialog) { fault = readable::unreadable(dialog); }, readable::files_listed);
    QTest::mouseClick(w.ui->export_2, Qt::LeftButton);
    // Directory and translator are put back before the verdict, since a failed check leaves the
    // function at once.
    QDir::setCurrent(before);
    QCoreApplication::removeTranslator(&translator);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TstInfoDetailedConfig::nothing_selected_sends_nothing()
{
    Rig rig;
    DevItemManager* entry = rig.add(address(8));
    Rig::store(entry, sample_image(16));
    // Clears the selection but keeps the actuator and its stored image, so the missing selection
    // is the one reason for the buttons to do nothing. They stay silent here, unlike the refusals
    // for a missing image.
    rig.list.setCurrentRow(-1);
    QVERIFY(rig.registry.get_selected_dev_manager() == nullptr);
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    int dialogs = 0;
    DetailedConfig::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) {
        ++dialogs;
        return QString();
    };
    for (QPushButton* button : {w.ui->get_cfg_btn, w.ui->set_cfg_btn, w.ui->export_2})
        QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(rig.sent.isEmpty());
    QCOMPARE(dialogs, 0);
    QVERIFY(toast_texts(*notify).isEmpty());

    // Selected: the read is the one request "rmaio_get_ctrl_config".
    rig.list.setCurrentRow(0);
    QTest::mouseClick(w.ui->get_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.sent.at(0).first, QStringLiteral("rmaio_get_ctrl_config"));
}

void TstInfoDetailedConfig::presets()
{
    // The closing slash belongs to the value: the file names are appended to it directly.
    const QString dir = work->filePath(QStringLiteral("v3_config/"));
    QVERIFY(QDir().mkpath(dir));
    const QByteArray preset_a = sample_image(21);
    QByteArray preset_b = sample_image(22);
    set_word(preset_b, 171, 1u);
    QVERIFY(write_file(dir + QStringLiteral("preset_a.bin"), preset_a));
    QVERIFY(write_file(dir + QStringLiteral("preset_b.bin"), preset_b));
    // 4000 bytes here and 4100 in the next file, one on each side of the required 4096.
    QVERIFY(write_file(dir + QStringLiteral("short.bin"), preset_a.left(4000)));
    QVERIFY(write_file(dir + QStringLiteral("long.bin"), preset_a + QByteArray(4, '\0')));
    // A valid image one folder above the presets. A catalogue entry that leads out of the preset
    // folder must not load it.
    QVERIFY(write_file(work->filePath(QStringLiteral("outside.bin")), sample_image(23)));

    Rig rig;
    DevItemManager* entry = rig.add(address(9));
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    w.preset_dir = dir;
    auto* a_type = w.ui->a_type;
    auto* sub = w.ui->sub_version;
    const QByteArray stored = sample_image(24);
    Rig::store(entry, stored);
    w.show_set_config(stored);
    // Reads the box afresh at each call, as every choice of a type fills it anew.
    auto const sub_items = [sub] {
        QStringList items;
        for (int i = 0; i < sub->count(); ++i)
            items << sub->itemText(i);
        return items;
    };

    // Two sub-versions: nothing loads until one is picked.
    a_type->setCurrentText(QStringLiteral("ORX-V3-60"));
    QCOMPARE(sub_items(), (QStringList{"", "A", "B"}));
    QCOMPARE(edit_of(w, 2)->text(), DetailedConfig::word_text(stored, 2, Type::Float32, QString()));
    sub->setCurrentText(QStringLiteral("A"));
    QCOMPARE(edit_of(w, 2)->text(), DetailedConfig::word_text(preset_a, 2, Type::Float32, QString()));
    QCOMPARE(combo_of(w, 1)->currentText(), QStringLiteral("反向"));

    // Written: the preset's named words, bit for bit, in the actuator's own image.
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    const QByteArray out = rig.sent.at(0).second;
    QVector<int> const named = named_words();
    // The image sent is a mixture: word 11 belongs to a named range and comes from the preset,
    // word 12 lies between two ranges and stays as the actuator has it. Word 0 counts as unnamed.
    for (int word = 0; word < 1024; ++word)
        QCOMPARE(word_of(out, word), word_of(named.contains(word) ? preset_a : stored, word));

    // The empty sub-version loads nothing.
    sub->setCurrentIndex(0);
    QCOMPARE(edit_of(w, 2)->text(), DetailedConfig::word_text(preset_a, 2, Type::Float32, QString()));

    // One sub-version: loaded as soon as the type is chosen.
    a_type->setCurrentText(QStringLiteral("ORX-V3-80"));
    // With a single sub-version there is no empty entry, because there is nothing to choose.
    QCOMPARE(sub_items(), QStringList{"standard"});
    QCOMPARE(edit_of(w, 2)->text(), DetailedConfig::word_text(preset_b, 2, Type::Float32, QString()));
    QCOMPARE(combo_of(w, 171)->currentText(), QStringLiteral("Enable"));

    // Missing, outside the folder, or not an image: the editors stay.
    const QString before = edit_of(w, 2)->text();
    QVERIFY(toast_texts(*notify).isEmpty());
    // Neither entry leads to a usable file in the preset folder. Both still offer their one
    // sub-version, and both are passed over without a toast.
    for (char const* type : {"ORX-V3-MISSING", "ORX-V3-OUTSIDE"}) {
        a_type->setCurrentText(QLatin1String(type));
        QCOMPARE(sub->count(), 1);
        QCOMPARE(edit_of(w, 2)->text(), before);
    }
    QVERIFY(toast_texts(*notify).isEmpty());
    // These files exist but have the wrong size, which is worth a warning, one for each choice.
    for (char const* type : {"ORX-V3-SHORT", "ORX-V3-LONG"}) {
        a_type->setCurrentText(QLatin1String(type));
        QCOMPARE(edit_of(w, 2)->text(), before);
    }
    QCOMPARE(toast_texts(*notify), (QStringList{QStringLiteral("警告|预设配置文件大小错误，未加载"),
                                                QStringLiteral("警告|预设配置文件大小错误，未加载")}));

    // No sub-versions at all, or the empty type: one empty item.
    for (char const* type : {"ORX-V3-EMPTY", "ORX-V3-NONE", ""}) {
        a_type->setCurrentText(QLatin1String(type));
        QCOMPARE(sub_items(), QStringList{""});
    }
    QCOMPARE(edit_of(w, 2)->text(), before);
    // Still the one write from the button: choosing types and sub-versions fills editors and sends
    // nothing.
    QCOMPARE(rig.sent.size(), 1);

    // Once the window holds no image of the selected actuator, a preset
    // fills the editors but gives no image to write it into: refused.
    w.follow_selection(QStringLiteral("127.0.9.99"));
    w.follow_selection(entry->ip_str);
    a_type->setCurrentText(QStringLiteral("ORX-V3-80"));
    QCOMPARE(edit_of(w, 2)->text(), DetailedConfig::word_text(preset_b, 2, Type::Float32, QString()));
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(toast_texts(*notify).last(), QStringLiteral("警告|尚未获取配置参数，无法设置"));
}

void TstInfoDetailedConfig::retranslate_keeps_editors()
{
    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    // Done before the editors are filled, as a change of address empties them. The address must
    // also survive the retranslation of the title.
    w.follow_selection(QStringLiteral("127.0.47.5"));
    edit_of(w, 2)->setText(QStringLiteral("3.5"));
    combo_of(w, 165)->setCurrentText(QStringLiteral("position"));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
    QCoreApplication::installTranslator(&translator);
    w.retranslateUi();
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(w.windowTitle(), QStringLiteral("Parameter list - 127.0.47.5"));
    QCOMPARE(w.ui->set_cfg_btn->text(), QStringLiteral("Set"));
    auto* tree = w.ui->treeWidget;
    QCOMPARE(tree->headerItem()->text(3), QStringLiteral("New value"));
    QCOMPARE(leaf_of(w, 165)->text(0), QStringLiteral("Control mode"));
    QCOMPARE(leaf_of(w, 81)->text(0), QStringLiteral("a"));
    QCOMPARE(tree->topLevelItem(1)->child(1)->text(0), QStringLiteral("MOS NTC coefficient"));
    // Retranslation may replace labels but not user input, neither typed text nor the choice in a
    // combo box.
    QCOMPARE(edit_of(w, 2)->text(), QStringLiteral("3.5"));
    QCOMPARE(combo_of(w, 165)->currentText(), QStringLiteral("position"));
}

void TstInfoDetailedConfig::simulator_round_trip()
{
    SimProcess sim;
    if (!sim.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                    address(60).toString(), QStringLiteral("--generations"), QStringLiteral("3"),
                    QStringLiteral("--discovery-address"), address(250).toString()}))
        QSKIP("the simulator cannot take port 80 here (needs root in a loopback namespace)");
    Rig rig;
    auto http = std::make_unique<HttpThread>(rig.registry, free_port());
    http->set_transfer_timeout(2000);
    start_channel(*http, QThread::HighPriority);
    // The channel is passed in so that the actuator's requests reach the simulator; the rig still
    // records them besides.
    DevItemManager* entry = rig.add(address(60), http);
    DetailedConfig w(rig.registry, nullptr);
    w.notify_manager = notify.get();
    // What the information page does with each image read.
    int reads = 0, writes = 0;
    // Using the window as context ends the connection when the window is destroyed. The counters
    // let the test wait for an answer instead of sleeping.
    connect(entry->thread, &ActuatorThread::update_info_signal, &w,
            [&](QString const& event, QString const&, QString const&) {
                if (event == QLatin1String("rmaio_get_ctrl_config")) {
                    const QByteArray image = Rig::stored(entry);
                    w.show_set_config(image);
                    w.show_config(image, 2);
                    ++reads;
                } else if (event == QLatin1String("rmaio_set_ctrl_config")) {
                    ++writes;
                }
            });

    QTest::mouseClick(w.ui->get_cfg_btn, Qt::LeftButton);
    // The waiting macro keeps the event loop running, which is needed for signals that arrive from
    // another thread.
    QTRY_COMPARE_WITH_TIMEOUT(reads, 1, 5000);
    const QByteArray first = Rig::stored(entry);
    QCOMPARE(first.size(), DetailedConfig::image_size);
    QCOMPARE(leaf_of(w, 2)->text(2), QStringLiteral("9.98"));
    QCOMPARE(leaf_of(w, 81)->text(2), QStringLiteral("0.01"));
    QCOMPARE(edit_of(w, 101)->text(), QStringLiteral("0.02"));

    edit_of(w, 7)->setText(QStringLiteral("42.25"));
    combo_of(w, 170)->setCurrentText(QStringLiteral("Enable"));
    QTest::mouseClick(w.ui->set_cfg_btn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(writes, 1, 5000);
    // Reading again is what proves the write: the second image comes from the simulator and not
    // from what the window sent.
    QTest::mouseClick(w.ui->get_cfg_btn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(reads, 2, 5000);
    const QByteArray second = Rig::stored(entry);
    QVERIFY(ActuatorProtocol::check_config_image(second));
    // Word 0 differs along with the two edited words. The window leaves it alone when it hands an
    // image over, so it is brought up to date further on, and the image read back passes
    // check_config_image().
    QCOMPARE(differing_words(second, first), (QList<int>{0, 7, 170}));
    QCOMPARE(word_of(second, 7), float_bits(42.25f));
    QCOMPARE(word_of(second, 170), 1u);
    QCOMPARE(leaf_of(w, 7)->text(2), QStringLiteral("42.25"));
    QCOMPARE(leaf_of(w, 170)->text(2), QStringLiteral("Enable"));
    // Every word the sim put into its image came back bit for bit.
    QCOMPARE(word_of(second, 2), word_of(first, 2));

    // The entry goes first so that no actuator thread is left using the channel while it stops.
    // The rig's destructor would be too late for this, because the channel is declared after the
    // rig and destroyed before it.
    rig.registry.clear_dev_item();
    QVERIFY(stop_channel(*http));
}

void TstInfoDetailedConfig::columns_fit_the_window_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<qreal>("font_scale");
    QTest::addRow("chinese") << false << 1.0;
    QTest::addRow("english") << true << 1.0;
    // Names wider than the window, as a wider font or a longer translation
    // makes them.
    QTest::addRow("chinese wide font") << false << 2.0;
    QTest::addRow("english wide font") << true << 1.6;
}

void TstInfoDetailedConfig::columns_fit_the_window()
{
    // At its opening size every column starts and ends inside the window,
    // the editors' column whole; a name too long for its column shows whole
    // as a tooltip.
    QFETCH(bool, english);
    QFETCH(qreal, font_scale);
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    // Runs however the function is left, a failed check included. It is declared after the
    // translator, so it removes it while it still exists.
    auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    QVERIFY(ActuatorProtocol::datafile_init(fixture_catalogue()));
    Rig rig;
    DetailedConfig w(rig.registry, nullptr);
    auto* names = w.ui->treeWidget;
    // The size is scaled from whatever font the machine uses, so the wide rows do not depend on
    // one font. It is set before the window is shown, so the columns are fitted with it.
    QFont font = names->font();
    font.setPointSizeF(font.pointSizeF() * font_scale);
    names->setFont(font);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* tree = w.ui->treeWidget;
    tree->expandAll();
    // The expanded rows are laid out later; the vertical scroll bar they
    // bring narrows the room the columns must fit in.
    QTRY_VERIFY(tree->verticalScrollBar()->isVisible());
    QCOMPARE(w.size(), QSize(900, 500));
    // Measured once the scroll bar is there; taken earlier, it would be too large by the width of
    // the bar.
    int const room = tree->viewport()->width();
    QHeaderView* header = tree->header();
    for (int c = 0; c < tree->columnCount(); ++c) {
        // A section's position plus its size is its right edge. Checking both edges also catches a
        // tree that is scrolled sideways.
        int const left = header->sectionViewportPosition(c);
        QVERIFY2(left >= 0 && left + header->sectionSize(c) <= room,
                 qPrintable(
                     QStringLiteral("column %1: %2 + %3 > %4").arg(c).arg(left).arg(header->sectionSize(c)).arg(room)));
    }
    // The editors' column keeps its 150 pixels whatever the font, so the other columns have to
    // give way.
    QCOMPARE(tree->columnWidth(3), 150);
    // The names keep a useful width.
    QVERIFY2(tree->columnWidth(0) >= 200, qPrintable(QString::number(tree->columnWidth(0))));
    for (QTreeWidgetItem* leaf : w.leaves())
        QCOMPARE(leaf->toolTip(0), leaf->text(0));
}

void TstInfoDetailedConfig::screenshots()
{
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
    QVERIFY(QDir().mkpath(out));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                       address(70).toString(), QStringLiteral("--generations"), QStringLiteral("3"),
                       QStringLiteral("--discovery-address"), address(251).toString()}));
    // Chinese first, then English, each with its own rig, channel and window. The simulator
    // outside the loop serves both.
    for (int english = 0; english < 2; ++english) {
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // After the translator, so that the catalogue's labels come in the language of this pass.
        QVERIFY(ActuatorProtocol::datafile_init(fixture_catalogue()));
        Rig rig;
        auto http = std::make_unique<HttpThread>(rig.registry, free_port());
        start_channel(*http, QThread::HighPriority);
        DevItemManager* entry = rig.add(address(70), http);
        DetailedConfig w(rig.registry, nullptr);
        int reads = 0;
        connect(entry->thread, &ActuatorThread::update_info_signal, &w,
                [&](QString const& event, QString const&, QString const&) {
                    if (event != QLatin1String("rmaio_get_ctrl_config"))
                        return;
                    const QByteArray image = Rig::stored(entry);
                    w.show_set_config(image);
                    w.show_config(image, 2);
                    ++reads;
                });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.ui->get_cfg_btn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reads, 1, 5000);
        auto* tree = w.ui->treeWidget;
        // A row is visible when all its ancestors are expanded, so the way down goes from the
        // sensor group over the winding's NTC item to its first segment.
        tree->expandItem(tree->topLevelItem(0));
        tree->expandItem(tree->topLevelItem(1));
        tree->expandItem(tree->topLevelItem(1)->child(0));
        tree->expandItem(tree->topLevelItem(1)->child(0)->child(5));
        w.ui->a_type->setCurrentText(QStringLiteral("ORX-V3-60"));
        // Shot once the expanded rows are laid out and the type's
        // sub-versions offered.
        QTRY_VERIFY(!tree->visualItemRect(tree->topLevelItem(1)->child(0)->child(5)->child(0)).isEmpty()
                    && w.ui->sub_version->count() > 0);
        QVERIFY(w.grab().save(QDir(out).filePath(english ? QStringLiteral("detailed_config_en.png")
                                                         : QStringLiteral("detailed_config_zh.png"))));
        // Word 165 is the first leaf of the fourth group, which is opened next, so the second
        // picture shows the combo boxes of the function parameters.
        tree->scrollToItem(leaf_of(w, 165));
        tree->expandItem(tree->topLevelItem(3));
        // Shot once the row is scrolled into view and the group laid out.
        QTRY_VERIFY(tree->viewport()->rect().intersects(tree->visualItemRect(leaf_of(w, 165)))
                    && !tree->visualItemRect(tree->topLevelItem(3)->child(0)).isEmpty());
        QVERIFY(w.grab().save(QDir(out).filePath(english ? QStringLiteral("detailed_config_functions_en.png")
                                                         : QStringLiteral("detailed_config_functions_zh.png"))));
        if (english)
            QCoreApplication::removeTranslator(&translator);
        // Same order as in simulator_round_trip(), entries before the channel. The next pass
        // registers the same address in a new rig and starts a new channel.
        rig.registry.clear_dev_item();
        QVERIFY(stop_channel(*http));
    }
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file and not in a header, so its generated meta-object code has to be included below it.
QTEST_MAIN(TstInfoDetailedConfig)
#include "tst_info_detailed_config.moc"
