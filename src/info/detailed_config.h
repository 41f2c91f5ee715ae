#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class DevItemManager;
class DevListManager;
class NotifyManager;
class QTreeWidgetItem;
class Ui_DetailedConfig;

// The detailed view of a third-generation actuator's 4096-byte configuration
// image: its named words as a tree of groups, the value last read and an
// editor per word; writes the edited words into a copy of the image last read
// and sends it, exports that image, and loads presets by type and
// sub-version.
class DetailedConfig : public QWidget
{
    Q_OBJECT

public:
    // How a named word of the image is stored and shown.
    enum class WordType {
        Float32,
        Uint32,
        Enum,
    };

    // One row of the word map, in tree order: depth 0 is a group, depth 1 a
    // parameter of that group (or an inner item of the sensor group), deeper
    // rows belong to inner items. Rows with a word are leaves.
    struct word_row_t
    {
        int depth;
        char const* label; // source text of the label, context DetailedConfig
        bool translated;   // the segment letters are shown as they are
        int word;          // -1 for a group or an inner item
        WordType type;
        char const* key; // V3_config key of an enumerated word, else empty
    };
    static QVector<word_row_t> const& word_map();

    static constexpr int image_size = 4096;
    // Item data roles of column 0 of a leaf.
    static constexpr int word_role = Qt::UserRole;
    static constexpr int type_role = Qt::UserRole + 1;
    static constexpr int key_role = Qt::UserRole + 2;

    DetailedConfig(DevListManager& dev_list_manager, QWidget* parent);
    ~DetailedConfig() override;

    void retranslateUi();
    // Loads an image of the actuator selected now (the information page
    // hands on only the selected actuator's images).
    void show_set_config(QByteArray image);
    void show_config(QByteArray image, int column);

    // The text of a word in its encoding; empty when the image is too short.
    static QString word_text(QByteArray const& image, int word, WordType type, QString const& key);

    // Writes every leaf's editor into image (a whole image): an untouched
    // editor gives back the bits it was loaded with, an empty one keeps the
    // image's word. False, with the label of the first editor that holds no
    // valid value and the image unchanged, when an editor cannot be encoded.
    bool editors_to_image(QByteArray& image, QString* refused_label = nullptr) const;

    // The information page's selection moved to ip (empty: none): unless
    // the window already shows that actuator's image, it empties both value
    // columns and forgets whose image it held, so that "set" and export
    // refuse until an image of this actuator arrives.
    void follow_selection(QString const& ip);
    // The actuator whose image the window shows; empty when none.
    QString image_ip() const { return shown_ip; }

    // The leaves in tree order.
    QVector<QTreeWidgetItem*> leaves() const;
    QWidget* editor(QTreeWidgetItem* leaf) const;

    NotifyManager* notify_manager = nullptr; // not owned; set by the main window
    Ui_DetailedConfig* ui = nullptr;
    DevListManager& dev_list_manager;

    // Seam of the save dialog; the default is ask_save_file_name.
    static inline std::function<QString(QWidget*, QString const&, QString const&, QString const&)> save_file_seam;
    // Folder of the preset images, relative to the working directory.
    QString preset_dir = QStringLiteral("./v3_config/");

private:
    struct loaded_t
    {
        bool loaded = false;
        quint32 bits = 0;
        QString text;
    };

    // Loads the editors of column 3 from an image (or a preset).
    void load_editors(QByteArray const& image);
    void build_tree();
    void build_editors();
    void apply_labels();
    void actuator_type_changed(QString const& type);
    void sub_version_changed(QString const& sub_version);
    void read_config();
    void write_config();
    void export_config();
    void warn(QString const& body);
    QByteArray stored_image(DevItemManager* entry) const;
    QString editor_text(QTreeWidgetItem* leaf) const;
    // The form's title with the address of the actuator the window is for.
    void show_title();

    QVector<QTreeWidgetItem*> leaf_items;
    QVector<QTreeWidgetItem*> all_items; // one per word-map row
    QVector<loaded_t> loaded;            // one per leaf
    QString shown_ip;
    QString selected_ip; // the actuator the window reads and writes
};
