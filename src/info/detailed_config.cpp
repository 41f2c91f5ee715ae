/*
 * Shows a configuration image as a tree of words and turns the editors back into an image.
 * build_tree makes the items from word_map, then build_editors puts widgets in column 3;
 * leaf_items and loaded run in parallel by leaf index. An image or a preset enters through
 * load_editors, which remembers each word's bits and shown text, and editors_to_image uses that
 * memory to return untouched words exactly. shown_ip ties the editors to one actuator: setting and
 * exporting refuse unless it matches the selected entry and a whole image is stored.
 */
#include "info/detailed_config.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_protocol.h"
#include "widgets/file_dialog.h"
#include "widgets/notify_manager.h"
#include "settings/app_settings.h"
#include "ui_detailed_config.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariantMap>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const QString combo_style = QStringLiteral(
    "QComboBox {background: rgba(255,255,255,0.1); color: white; font-family: \"微软雅黑\"; font-size: 13px;"
    " border-radius: 2px;}"
    "QComboBox QAbstractItemView {outline: 0px; border: 1px solid rgb(31,156,220); color: white;"
    " background: rgb(45,45,45); selection-background-color: rgb(90,90,90);}");

const QString line_edit_style = QStringLiteral(
    "QLineEdit {font-size: 13px; background: rgba(255,255,255,0); color: white; border: none;"
    " border-radius: 1px; border-bottom: 1px solid rgba(255,255,255,0.4); selection-background-color: darkgray;}"
    "QLineEdit:hover {border-bottom: 1px solid rgb(0,200,255);}"
    "QLineEdit:focus {border-bottom: 2px solid rgb(0,200,255);}");

// Has to pass before read_word or write_word, which check nothing themselves. The widening to
// qint64 keeps a large index from overflowing. In a 4096-byte image the last word is 1023: 1023 *
// 4 + 4 = 4096.
bool word_fits(QByteArray const& image, int word)
{
    return word >= 0 && qint64(word) * 4 + 4 <= image.size();
}

// The image is little-endian whatever the host's byte order; word 2 is taken from bytes 8 to 11.
quint32 read_word(QByteArray const& image, int word)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<uchar const*>(image.constData()) + 4 * word);
}

// The non-const data() detaches a shared array first, so other copies of the image keep their
// bytes.
void write_word(QByteArray& image, int word, quint32 bits)
{
    qToLittleEndian(bits, reinterpret_cast<uchar*>(image.data()) + 4 * word);
}

// Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0. memcpy does
// this without breaking the aliasing rules.
float bits_to_float(quint32 bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint32 float_to_bits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The encoding of an editor's text; false when the text is no value of the
// word's type. An enumerated word without its catalogue key has a line edit
// and takes the code as a number.
bool encode(QString const& text, DetailedConfig::WordType type, QString const& key, bool combo, quint32& bits)
{
    bool ok = false;
    switch (type) {
    case DetailedConfig::WordType::Float32: {
        float const value = text.toFloat(&ok);
        // toFloat accepts "nan" and "inf" as valid text, so the finite check is needed besides ok.
        if (!ok || !std::isfinite(value))
            return false;
        bits = float_to_bits(value);
        return true;
    }
    case DetailedConfig::WordType::Uint32:
        // A minus sign, a fraction or a number above 4294967295 clears ok.
        bits = text.toUInt(&ok, 10);
        return ok;
    case DetailedConfig::WordType::Enum:
        if (combo) {
            // The label is looked up first, so a text the catalogue does not list is refused
            // before get_value is asked for its code.
            const QJsonObject choices = ActuatorProtocol::v3_config_json.value(key).toObject();
            if (!choices.contains(text))
                return false;
            bits = quint32(qint32(ActuatorProtocol::find_V3_config::get_value(key, text)));
            return true;
        }
        // Codes are signed, as word_text shows them: "-1" is stored as 0xFFFFFFFF and reads back
        // as -1.
        bits = quint32(text.toInt(&ok, 10));
        return ok;
    }
    return false;
}

} // namespace

// The order matters: setupUi creates the tree that build_tree fills, and build_editors needs the
// items with their labels already set. The connections come last, so filling a_type here triggers
// no type change.
DetailedConfig::DetailedConfig(DevListManager& dev_list_manager, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_DetailedConfig)
    , dev_list_manager(dev_list_manager)
{
    ui->setupUi(this);
    build_tree();
    setWindowModality(Qt::ApplicationModal);

    // The columns fit the window in either language: the values' columns
    // are as wide as their contents, the editors' column keeps its width,
    // and the names take what is left, elided with the whole name as a
    // tooltip (the English ones are far wider than the window).
    QHeaderView* header = ui->treeWidget->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Interactive);
    ui->treeWidget->setColumnWidth(3, 150);
    ui->treeWidget->setAnimated(true);

    // The blank entry means no type chosen; going back to it leaves a single blank sub-version and
    // loads nothing.
    ui->a_type->addItem(QString());
    ui->a_type->addItems(ActuatorProtocol::v3_actuator_type_json.keys());

    build_editors();

    connect(ui->a_type, &QComboBox::currentTextChanged, this,
            [this](QString const& type) { actuator_type_changed(type); });
    connect(ui->get_cfg_btn, &QPushButton::clicked, this, [this] { read_config(); });
    connect(ui->export_2, &QPushButton::clicked, this, [this] { export_config(); });
    connect(ui->sub_version, &QComboBox::currentTextChanged, this,
            [this](QString const& sub_version) { sub_version_changed(sub_version); });
    connect(ui->set_cfg_btn, &QPushButton::clicked, this, [this] { write_config(); });
}

DetailedConfig::~DetailedConfig()
{
    // The form object has no QObject parent to free it; its widgets are children of this window
    // and go with it.
    delete ui;
}

// `parents` holds the open branch: entry d is the latest item at depth d. A row at depth 2 hangs
// under entry 1, then the list is cut to two entries and the new item becomes entry 2. A row may
// therefore be at most one level deeper than the row before it, or the lookup would run past the
// list.
void DetailedConfig::build_tree()
{
    QVector<QTreeWidgetItem*> parents;
    for (word_row_t const& row : word_map()) {
        QTreeWidgetItem* item = row.depth == 0 ? new QTreeWidgetItem(ui->treeWidget)
                                               : new QTreeWidgetItem(parents.at(row.depth - 1));
        parents.resize(row.depth);
        parents.append(item);
        all_items.append(item);
        // Only rows with a word get the data roles and a place in leaf_items; headings are
        // reachable through all_items alone.
        if (row.word >= 0) {
            item->setData(0, word_role, row.word);
            item->setData(0, type_role, int(row.type));
            item->setData(0, key_role, QString::fromLatin1(row.key));
            leaf_items.append(item);
        }
    }
    loaded.resize(leaf_items.size());
    apply_labels();
}

// Needs build_tree to have run: index i has to mean the same row in all_items and in the word map.
// Values, editors and data roles are not touched.
void DetailedConfig::apply_labels()
{
    QVector<word_row_t> const& rows = word_map();
    for (int i = 0; i < rows.size(); ++i) {
        word_row_t const& row = rows.at(i);
        const QString label = row.translated ? QCoreApplication::translate("DetailedConfig", row.label)
                                             : QString::fromUtf8(row.label);
        all_items.at(i)->setText(0, label);
        all_items.at(i)->setToolTip(0, label);
    }
}

// Goes down as far as the map does, from groups at depth 0 to segment coefficients at depth 3.
// Combos are made at depth 1 only; deeper leaves get a line edit whatever their type.
void DetailedConfig::build_editors()
{
    auto const line_edit = [this](QTreeWidgetItem* item) {
        auto* edit = new QLineEdit(ui->treeWidget);
        edit->setStyleSheet(line_edit_style);
        ui->treeWidget->setItemWidget(item, 3, edit);
    };
    for (int g = 0; g < ui->treeWidget->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = ui->treeWidget->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* child = group->child(c);
            // The enumerated words are found by their shown label, as the
            // catalogue names them in the language it was loaded in.
            const QString key = ActuatorProtocol::config_map.value(child->text(0));
            // A label without a key, or a key the catalogue lacks, falls through to a line edit.
            // This key picks the combo's entries, while loading and encoding use the one in
            // key_role, so the two have to agree.
            if (!key.isEmpty() && ActuatorProtocol::v3_config_json.contains(key)) {
                auto* combo = new QComboBox(ui->treeWidget);
                combo->setStyleSheet(combo_style);
                combo->setMinimumSize(0, 23);
                // Index 0 is reserved for the blank entry: follow_selection returns to it and
                // load_editors may change its text, so the catalogue's labels have to start at 1.
                combo->addItem(QString());
                combo->addItems(ActuatorProtocol::v3_config_json.value(key).toObject().keys());
                ui->treeWidget->setItemWidget(child, 3, combo);
            } else if (child->childCount() == 0) {
                line_edit(child);
            } else {
                // Under an NTC heading the resistances are leaves, while each segment function
                // holds its coefficients one level further down.
                for (int k = 0; k < child->childCount(); ++k) {
                    QTreeWidgetItem* grandchild = child->child(k);
                    if (grandchild->childCount() == 0) {
                        line_edit(grandchild);
                    } else {
                        for (int m = 0; m < grandchild->childCount(); ++m)
                            line_edit(grandchild->child(m));
                    }
                }
            }
        }
    }
}

// The title is set last because the form's own retranslation can put back a title without the
// address. The combos' entries are not rebuilt here.
void DetailedConfig::retranslateUi()
{
    ui->retranslateUi(this);
    apply_labels();
    show_title();
}

void DetailedConfig::show_title()
{
    // The form's own title, in the language now, then the address.
    QString const base = QCoreApplication::translate("DetailedConfig", "参数列表");
    setWindowTitle(selected_ip.isEmpty() ? base : base + QStringLiteral(" - ") + selected_ip);
}

QVector<QTreeWidgetItem*> DetailedConfig::leaves() const
{
    return leaf_items;
}

// Null when the leaf has no widget in column 3; the callers' qobject_cast passes null through.
QWidget* DetailedConfig::editor(QTreeWidgetItem* leaf) const
{
    return ui->treeWidget->itemWidget(leaf, 3);
}

// A leaf without an editor reads as empty, which editors_to_image takes as nothing entered.
QString DetailedConfig::editor_text(QTreeWidgetItem* leaf) const
{
    QWidget* w = editor(leaf);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return QString();
}

QString DetailedConfig::word_text(QByteArray const& image, int word, WordType type, QString const& key)
{
    if (!word_fits(image, word))
        return QString();
    const quint32 bits = read_word(image, word);
    switch (type) {
    case WordType::Float32:
        // Six digits are for reading, not for storing: 0.123456789 shows as 0.123457. Encoding
        // that text would change the word, which is why load_editors keeps the bits beside it.
        return QString::number(double(bits_to_float(bits)), 'g', 6);
    case WordType::Uint32:
        return QString::number(bits, 10);
    case WordType::Enum: {
        // A code the catalogue does not name says so, with the code: the
        // stored and the new column show the same text for the same word.
        const QString label = ActuatorProtocol::find_V3_config::get_string(key, qint32(bits));
        if (ActuatorProtocol::v3_config_json.value(key).toObject().contains(label))
            return label;
        // Code 7 with an unlisted label X reads "X (7)". The code is printed signed, so 0xFFFFFFFF
        // shows as -1.
        return QStringLiteral("%1 (%2)").arg(label).arg(qint32(bits));
    }
    }
    return QString();
}

// Fills one text column; a word beyond a short image becomes blank. Neither the editors nor
// shown_ip change, so this call alone does not make setting or exporting possible.
void DetailedConfig::show_config(QByteArray image, int column)
{
    for (QTreeWidgetItem* leaf : leaf_items) {
        int const word = leaf->data(0, word_role).toInt();
        auto const type = WordType(leaf->data(0, type_role).toInt());
        leaf->setText(column, word_text(image, word, type, leaf->data(0, key_role).toString()));
    }
}

// selected_ip follows the selection, while shown_ip names the owner of the loaded image. Selecting
// the shown actuator again returns early and keeps the edits made so far.
void DetailedConfig::follow_selection(QString const& ip)
{
    if (ip != selected_ip) {
        selected_ip = ip;
        show_title();
    }
    // Without the isEmpty test, an empty ip would match an empty shown_ip, and values a preset had
    // put into the editors would stay.
    if (!ip.isEmpty() && ip == shown_ip)
        return;
    shown_ip.clear();
    for (int i = 0; i < leaf_items.size(); ++i) {
        QTreeWidgetItem* leaf = leaf_items.at(i);
        leaf->setText(1, QString());
        leaf->setText(2, QString());
        QWidget* w = editor(leaf);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Entry 0 may still carry the text of an unnamed code from the last load; it has to be
            // blanked, or the reset combo would not read as empty.
            combo->setItemText(0, QString());
            combo->setCurrentIndex(0);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->clear();
        }
        // If the old record stayed, typing the same text again would count as untouched and write
        // the previous actuator's bits.
        loaded[i] = loaded_t();
    }
}

// The image comes without an address, so its owner is taken to be the entry selected at the time
// of the call. With no selection shown_ip becomes empty.
void DetailedConfig::show_set_config(QByteArray image)
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    shown_ip = entry != nullptr ? entry->ip_str : QString();
    // Covers a selection that follow_selection has not reported, so the title names the image's
    // owner.
    if (shown_ip != selected_ip) {
        selected_ip = shown_ip;
        show_title();
    }
    load_editors(image);
}

// Overwrites the edits of every word the image holds. shown_ip and the value columns stay as they
// are, so loading a preset does not count as having read the actuator.
void DetailedConfig::load_editors(QByteArray const& image)
{
    for (int i = 0; i < leaf_items.size(); ++i) {
        QTreeWidgetItem* leaf = leaf_items.at(i);
        int const word = leaf->data(0, word_role).toInt();
        auto const type = WordType(leaf->data(0, type_role).toInt());
        const QString key = leaf->data(0, key_role).toString();
        loaded_t& state = loaded[i];
        if (!word_fits(image, word)) {
            // A short image has nothing for this word: the editor is left
            // as it is and no longer stands for loaded bits.
            state = loaded_t();
            continue;
        }
        const quint32 bits = read_word(image, word);
        QWidget* w = editor(leaf);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // A code without a label shows in the combo's first, blank
            // entry as the stored column shows it and, left so, writes the
            // code back.
            const QJsonObject choices = ActuatorProtocol::v3_config_json.value(key).toObject();
            const QString label = ActuatorProtocol::find_V3_config::get_string(key, qint32(bits));
            bool const named = choices.contains(label);
            combo->setItemText(0, named ? QString() : word_text(image, word, type, key));
            combo->setCurrentIndex(named ? combo->findText(label) : 0);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(word_text(image, word, type, key));
        }
        state.loaded = true;
        state.bits = bits;
        // Read back from the widget rather than kept from above, so that editors_to_image later
        // compares like with like for both kinds of editor.
        state.text = editor_text(leaf);
    }
}

// Works on a copy that replaces the caller's image only at the end, so a refusal halfway leaves no
// partial edit. Words without a leaf pass through from the given image.
bool DetailedConfig::editors_to_image(QByteArray& image, QString* refused_label) const
{
    QByteArray out = image;
    for (int i = 0; i < leaf_items.size(); ++i) {
        QTreeWidgetItem* leaf = leaf_items.at(i);
        int const word = leaf->data(0, word_role).toInt();
        if (!word_fits(out, word))
            continue;
        const QString text = editor_text(leaf);
        loaded_t const& state = loaded.at(i);
        // This test has to come before encode, which would refuse some loaded texts: a combo left
        // on an unnamed code such as "X (7)", or a stored NaN shown as "nan".
        if (state.loaded && text == state.text) {
            // Untouched since it was loaded: the exact bits, not their text.
            write_word(out, word, state.bits);
            continue;
        }
        // A cleared line edit lands here, as its text no longer matches the loaded one. The word
        // then comes from the given image: after a preset, that is the actuator's value and not
        // the preset's.
        if (text.trimmed().isEmpty())
            continue; // nothing entered: the stored word stays
        quint32 bits = 0;
        auto const type = WordType(leaf->data(0, type_role).toInt());
        bool const combo = qobject_cast<QComboBox*>(editor(leaf)) != nullptr;
        if (!encode(text.trimmed(), type, leaf->data(0, key_role).toString(), combo, bits)) {
            // Trimmed because some source labels in the word map begin with a space.
            if (refused_label)
                *refused_label = leaf->text(0).trimmed();
            return false;
        }
        write_word(out, word, bits);
    }
    image = out;
    return true;
}

// Empty without an entry or a thread; the callers' comparison with image_size turns that into a
// refusal.
QByteArray DetailedConfig::stored_image(DevItemManager* entry) const
{
    if (entry == nullptr || entry->thread == nullptr)
        return QByteArray();
    return entry->thread->info_data.config_image.get();
}

// notify_manager is set after construction and may be null; the message then goes to the debug
// output.
void DetailedConfig::warn(QString const& body)
{
    if (notify_manager)
        notify_manager->notify(tr("警告"), body, QVariantMap());
    else
        qDebug() << "DetailedConfig:" << body;
}

// Sends the request and returns without waiting. The editors change only when show_set_config is
// called with an image; with nothing selected, nothing happens.
void DetailedConfig::read_config()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    emit entry->tx_signal(QStringLiteral("rmaio_get_ctrl_config"));
}

// Lays the editors over a local copy of the stored image and sends the whole image, not just the
// changed words. The stored image is not updated here.
void DetailedConfig::write_config()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    QByteArray image = stored_image(entry);
    // The words the tool does not name can only come from the actuator's own
    // image, and the editors must have been loaded from it: without both
    // there is nothing sound to send.
    if (image.size() != image_size || entry->ip_str != shown_ip) {
        warn(tr("尚未获取配置参数，无法设置"));
        return;
    }
    QString refused;
    if (!editors_to_image(image, &refused)) {
        warn(tr("参数值无效：") + refused);
        return;
    }
    ActuatorProtocol::ActuatorTxData data;
    data.config_image = image;
    emit entry->tx_data_signal(QStringLiteral("rmaio_set_ctrl_config"), data);
}

// Saves the stored image, not the editors: edits that are only in the window do not reach the
// file.
void DetailedConfig::export_config()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    const QByteArray image = stored_image(entry);
    if (image.size() != image_size || entry->ip_str != shown_ip) {
        warn(tr("尚未获取配置参数，无法导出"));
        return;
    }
    const QString caption = tr("请输入保存文件名(bin)");
    const QString filter = QStringLiteral("(*.bin)");
    const QString name = save_file_seam ? save_file_seam(this, caption, QString(), filter)
                                        : ask_save_file_name(this, caption, QString(), filter);
    // An empty name ends the export without a message.
    if (name.isEmpty())
        return;
    if (!AppSettings::write_file(name, image)) {
        warn(tr("配置参数导出失败"));
        return;
    }
    if (notify_manager)
        notify_manager->notify(tr("成功"), tr("配置参数已导出"),
                               QVariantMap{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}});
}

void DetailedConfig::actuator_type_changed(QString const& type)
{
    // Once the combo is empty, the next item added becomes current and is signalled to
    // sub_version_changed, which ignores blank text.
    ui->sub_version->clear();
    if (type.isEmpty()) {
        ui->sub_version->addItem(QString());
        return;
    }
    // A missing key or a value of another kind gives an empty object at each step, so an unknown
    // type ends with no sub-versions rather than an error.
    const QStringList subs = ActuatorProtocol::v3_actuator_type_json.value(type)
                                 .toObject()
                                 .value(QStringLiteral("SubVersion"))
                                 .toObject()
                                 .keys();
    // The single entry becomes current as it is added, so its preset loads at once through
    // sub_version_changed.
    if (subs.size() == 1) {
        ui->sub_version->addItem(subs.first());
        return;
    }
    // Several sub-versions, or none: the user picks; nothing loads by itself.
    ui->sub_version->addItem(QString());
    ui->sub_version->addItems(subs);
}

// Runs for the user's choice and also for the entry actuator_type_changed adds by itself. Each
// failure returns before load_editors, so the editors keep what they held.
void DetailedConfig::sub_version_changed(QString const& sub_version)
{
    qDebug() << sub_version;
    if (sub_version.isEmpty())
        return;
    const QString type = ui->a_type->currentText();
    const QString filename = ActuatorProtocol::v3_actuator_type_json.value(type)
                                 .toObject()
                                 .value(QStringLiteral("SubVersion"))
                                 .toObject()
                                 .value(sub_version)
                                 .toObject()
                                 .value(QStringLiteral("filename"))
                                 .toString();
    // The name comes from a downloaded data file: it may only name a file
    // inside the preset folder.
    if (!AppSettings::is_bare_file_name(filename)) {
        qDebug() << "preset of" << type << sub_version << "ignored: not a bare file name:" << filename;
        return;
    }
    // Joined as plain text, so preset_dir has to end with a slash.
    const QString path = preset_dir + filename;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << path + QStringLiteral(".json 打开失败");
        return;
    }
    // Asks for one byte more than an image holds: a larger file gives 4097 bytes and is refused
    // without being read whole, and a shorter one gives fewer than 4096.
    const QByteArray bytes = file.read(image_size + 1);
    file.close();
    if (bytes.size() != image_size) {
        qDebug() << "preset" << path << "refused:" << bytes.size() << "bytes";
        warn(tr("预设配置文件大小错误，未加载"));
        return;
    }
    // A preset fills the editors only: the words it does not name still have
    // to come from an image read from the actuator.
    load_editors(bytes);
}
