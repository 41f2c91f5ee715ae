// The tool's view of a third-generation configuration image: which 32-bit
// words it names, in which group and under which label each is shown, and how
// each is encoded. The tree of the detailed configuration window is built from
// this table, and so are reading and writing the words.
#include "info/detailed_config.h"

#include "protocol/orx_rmaio.h"

#include <QtGlobal>

namespace {

using Type = DetailedConfig::WordType;
using Row = DetailedConfig::word_row_t;
namespace ntc = NS_ORX::NS_RMA::RMA_Addr::actuator_sensor_params;

// Word -1 marks a row that is no leaf. Its type is a filler: build_tree stores the type only for
// rows with a word.
constexpr Row group(char const* label)
{
    return Row{0, label, true, -1, Type::Float32, ""};
}
// Has to be followed by rows one level deeper. build_editors would give a childless heading a line
// edit, yet the heading is not in leaf_items, so nothing typed there would be read.
constexpr Row inner(int depth, char const* label)
{
    return Row{depth, label, true, -1, Type::Float32, ""};
}
// `word` counts 32-bit words, not bytes: word 76 starts at byte 304. The arguments come in another
// order than Row's fields, with the word before the label.
constexpr Row f32(int depth, int word, char const* label)
{
    return Row{depth, label, true, word, Type::Float32, ""};
}
// Shown and entered as an unsigned decimal number; "2.5" or "-1" in such an editor is refused by
// encode.
constexpr Row u32(int depth, int word, char const* label)
{
    return Row{depth, label, true, word, Type::Uint32, ""};
}
// `key` names the catalogue entry that word_text, load_editors and encode use for the code's
// labels. The row keeps the pointers and not the text, so label and key have to be string literals
// or live as long.
constexpr Row enm(int depth, int word, char const* label, char const* key)
{
    return Row{depth, label, true, word, Type::Enum, key};
}
// Segment coefficients a to e: words from the sensor-parameter tables.
void segment(QVector<Row>& rows, char const* label, const uint32_t (&table)[15], int s)
{
    static char const* const letters[5] = {"a", "b", "c", "d", "e"};
    // `s` picks five neighbouring entries of the table: 1 takes table[5] to table[9]. With 15
    // entries it may be 0, 1 or 2 only.
    rows << inner(2, label);
    for (int j = 0; j < 5; ++j)
        rows << Row{3, letters[j], false, int(table[5 * s + j]), Type::Float32, ""};
}

// Row order and depth define the tree, as build_tree finds a row's parent from the rows before it.
// A new row is picked up by display, loading and writing without other changes. Its word has to be
// below 1024 to lie inside an image; beyond that it shows blank and is skipped on writing. Two
// rows naming one word would both write it, and the later would win.
QVector<Row> make_map()
{
    QVector<Row> r;
    // QT_TRANSLATE_NOOP only marks the literal for the translation tools and leaves it as it is.
    // apply_labels translates it when shown, so the table can be built once and still follow a
    // language switch.
    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "执行器基础参数"));
    // The key is looked up exactly as written, so changing its spelling here alone would change
    // which catalogue entry is found.
    r << enm(1, 1, QT_TRANSLATE_NOOP("DetailedConfig", "方向"), "Dirction");
    r << f32(1, 2, QT_TRANSLATE_NOOP("DetailedConfig", "减速比"));
    r << f32(1, 3, QT_TRANSLATE_NOOP("DetailedConfig", "最大位置"));
    r << f32(1, 4, QT_TRANSLATE_NOOP("DetailedConfig", "最小位置"));
    r << f32(1, 5, QT_TRANSLATE_NOOP("DetailedConfig", "最大速度"));
    r << f32(1, 6, QT_TRANSLATE_NOOP("DetailedConfig", "最大电流"));
    r << f32(1, 7, QT_TRANSLATE_NOOP("DetailedConfig", "最大力矩"));
    r << f32(1, 8, QT_TRANSLATE_NOOP("DetailedConfig", "最大加速度"));
    r << f32(1, 9, QT_TRANSLATE_NOOP("DetailedConfig", "位置反馈滤波器截止频率"));
    r << f32(1, 10, QT_TRANSLATE_NOOP("DetailedConfig", "速度反馈滤波器截止频率"));
    r << f32(1, 11, QT_TRANSLATE_NOOP("DetailedConfig", "电流/力矩反馈滤波器截止频率"));

    // This group goes below depth 1: NTC headings at 1, resistances and segment headings at 2,
    // coefficients at 3.
    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "执行器传感器参数"));
    r << inner(1, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC系数"));
    r << f32(2, 76, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC分段函数MAX阻值"));
    r << f32(2, 77, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC分段函数高阻值"));
    r << f32(2, 78, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC分段函数中阻值"));
    r << f32(2, 79, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC分段函数MIN阻值"));
    // Labels need not be unique: word 100 has the same one under the other heading. Place in the
    // tree and word index tell them apart.
    r << f32(2, 80, QT_TRANSLATE_NOOP("DetailedConfig", "GND分压电阻"));
    // The three calls take entries 0 to 4, 5 to 9 and 10 to 14, so each entry of the table is used
    // once.
    segment(r, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC [MAX-高]段函数"), ntc::coil_ntc_param, 0);
    segment(r, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC [高-中]段函数"), ntc::coil_ntc_param, 1);
    segment(r, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC [中-MIN]段函数"), ntc::coil_ntc_param, 2);
    // Going from depth 3 back to 1 makes build_tree cut its branch to the group alone, so this
    // heading becomes a sibling of the winding one and not its child.
    r << inner(1, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC系数"));
    r << f32(2, 96, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC分段函数MAX阻值"));
    r << f32(2, 97, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC分段函数高阻值"));
    r << f32(2, 98, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC分段函数中阻值"));
    r << f32(2, 99, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC分段函数MIN阻值"));
    r << f32(2, 100, QT_TRANSLATE_NOOP("DetailedConfig", "GND分压电阻"));
    // Same layout as the winding segments, with the word indices from the MOS table.
    segment(r, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC [MAX-高]段函数"), ntc::mos_ntc_param, 0);
    segment(r, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC [高-中]段函数"), ntc::mos_ntc_param, 1);
    segment(r, QT_TRANSLATE_NOOP("DetailedConfig", "MOS NTC [中-MIN]段函数"), ntc::mos_ntc_param, 2);
    // Depth 1 again, directly under the sensor group. Enumerated rows belong at this depth, as
    // build_editors makes combos nowhere else.
    r << enm(1, 116, QT_TRANSLATE_NOOP("DetailedConfig", "FOC传感器类型"), "SensorType");
    r << enm(1, 117, QT_TRANSLATE_NOOP("DetailedConfig", "FOC传感器是否反向"), "SensorIsReversal");
    // Shares its key with word 116, so one catalogue entry names the codes of both. The combo
    // itself also needs the shown label to be in config_map.
    r << enm(1, 118, QT_TRANSLATE_NOOP("DetailedConfig", "出轴传感器类型"), "SensorType");
    r << enm(1, 119, QT_TRANSLATE_NOOP("DetailedConfig", "出轴传感器是否反向"), "SensorIsReversal");
    r << f32(1, 120, QT_TRANSLATE_NOOP("DetailedConfig", "出轴传感器偏置"));
    r << enm(1, 121, QT_TRANSLATE_NOOP("DetailedConfig", "绕组NTC启用标志"), "CoilNtcType");

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "执行器控制参数"));
    // The type decides the bits sent: 10 as Uint32 is 0x0000000A, while as a float it would be
    // 0x41200000. Changing a row from u32 to f32 would misread the stored word.
    r << u32(1, 136, QT_TRANSLATE_NOOP("DetailedConfig", "位置环分频"));
    r << f32(1, 137, QT_TRANSLATE_NOOP("DetailedConfig", "电流位置控制比例增益"));
    r << f32(1, 138, QT_TRANSLATE_NOOP("DetailedConfig", "电流位置控制微分增益"));
    r << u32(1, 139, QT_TRANSLATE_NOOP("DetailedConfig", "速度环分频"));
    r << f32(1, 140, QT_TRANSLATE_NOOP("DetailedConfig", "电流速度控制比例增益"));
    r << f32(1, 141, QT_TRANSLATE_NOOP("DetailedConfig", "电流速度控制积分增益"));
    r << f32(1, 142, QT_TRANSLATE_NOOP("DetailedConfig", "速度反馈低通滤波截止频率"));
    r << u32(1, 143, QT_TRANSLATE_NOOP("DetailedConfig", "电流环分频"));
    r << f32(1, 144, QT_TRANSLATE_NOOP("DetailedConfig", "电流环带宽"));
    r << f32(1, 145, QT_TRANSLATE_NOOP("DetailedConfig", "电流环低频增益"));
    r << u32(1, 146, QT_TRANSLATE_NOOP("DetailedConfig", "PD环分频"));
    r << f32(1, 147, QT_TRANSLATE_NOOP("DetailedConfig", "PD控制比例增益"));
    r << f32(1, 148, QT_TRANSLATE_NOOP("DetailedConfig", "PD控制微分增益"));
    r << f32(1, 149, QT_TRANSLATE_NOOP("DetailedConfig", "力矩位置控制比例增益"));
    r << f32(1, 150, QT_TRANSLATE_NOOP("DetailedConfig", "力矩速度控制比例增益"));
    r << f32(1, 151, QT_TRANSLATE_NOOP("DetailedConfig", "力矩速度控制积分增益"));
    r << f32(1, 152, QT_TRANSLATE_NOOP("DetailedConfig", "刹车位置控制比例增益"));
    r << f32(1, 153, QT_TRANSLATE_NOOP("DetailedConfig", "刹车速度控制比例增益"));
    r << f32(1, 154, QT_TRANSLATE_NOOP("DetailedConfig", "刹车速度控制积分增益"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "执行器功能参数"));
    r << enm(1, 165, QT_TRANSLATE_NOOP("DetailedConfig", "控制模式"), "CtrlMode");
    r << enm(1, 166, QT_TRANSLATE_NOOP("DetailedConfig", "FOC角度源选择"), "FocThetaSorce");
    // Several rows of this group use this key; a change to its catalogue entry changes the choices
    // of them all.
    r << enm(1, 167, QT_TRANSLATE_NOOP("DetailedConfig", "摩擦补偿使能"), "Enable");
    r << enm(1, 168, QT_TRANSLATE_NOOP("DetailedConfig", "负载转矩补偿"), "whetherornot");
    r << enm(1, 169, QT_TRANSLATE_NOOP("DetailedConfig", "齿槽转矩补偿使能"), "Enable");
    r << enm(1, 170, QT_TRANSLATE_NOOP("DetailedConfig", "输出轴编码器使能"), "Enable");
    r << enm(1, 171, QT_TRANSLATE_NOOP("DetailedConfig", "软限位使能"), "Enable");
    r << f32(1, 172, QT_TRANSLATE_NOOP("DetailedConfig", "软限位位置缓冲区大小"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "电机参数"));
    r << u32(1, 187, QT_TRANSLATE_NOOP("DetailedConfig", "极对数"));
    r << f32(1, 188, QT_TRANSLATE_NOOP("DetailedConfig", "相电阻"));
    r << f32(1, 189, QT_TRANSLATE_NOOP("DetailedConfig", "D轴电感"));
    r << f32(1, 190, QT_TRANSLATE_NOOP("DetailedConfig", "Q轴电感"));
    r << f32(1, 191, QT_TRANSLATE_NOOP("DetailedConfig", "磁链系数"));
    r << f32(1, 192, QT_TRANSLATE_NOOP("DetailedConfig", "KV值"));
    r << f32(1, 193, QT_TRANSLATE_NOOP("DetailedConfig", "转子惯量"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "硬件参数"));
    r << u32(1, 210, QT_TRANSLATE_NOOP("DetailedConfig", "ADC最大值"));
    r << f32(1, 211, QT_TRANSLATE_NOOP("DetailedConfig", "定时器频率"));
    r << enm(1, 212, QT_TRANSLATE_NOOP("DetailedConfig", "是否为中央对齐模式"), "whetherornot");
    r << f32(1, 213, QT_TRANSLATE_NOOP("DetailedConfig", "PWM频率"));
    r << f32(1, 214, QT_TRANSLATE_NOOP("DetailedConfig", "母线电压范围"));
    r << f32(1, 215, QT_TRANSLATE_NOOP("DetailedConfig", "相电流范围"));
    r << f32(1, 216, QT_TRANSLATE_NOOP("DetailedConfig", "相电流偏置"));
    r << f32(1, 217, QT_TRANSLATE_NOOP("DetailedConfig", "相电压范围"));
    // A count, but held as a float: 3 goes out as 0x40400000, not as 0x00000003.
    r << f32(1, 218, QT_TRANSLATE_NOOP("DetailedConfig", "采样电阻数量"));
    r << f32(1, 219, QT_TRANSLATE_NOOP("DetailedConfig", "死区时间"));
    r << f32(1, 220, QT_TRANSLATE_NOOP("DetailedConfig", "电流放大增益"));
    r << enm(1, 221, QT_TRANSLATE_NOOP("DetailedConfig", "预驱类型"), "GateDriverType");

    // The jump from word 221 to 237 needs no filler rows, since words are addressed by index and
    // not by their place in the table.
    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "强拖控制参数"));
    r << f32(1, 237, QT_TRANSLATE_NOOP("DetailedConfig", "强拖加速度"));
    r << f32(1, 238, QT_TRANSLATE_NOOP("DetailedConfig", "强拖速度"));
    r << f32(1, 239, QT_TRANSLATE_NOOP("DetailedConfig", "强拖角度"));
    r << f32(1, 240, QT_TRANSLATE_NOOP("DetailedConfig", "强拖电流"));
    r << f32(1, 241, QT_TRANSLATE_NOOP("DetailedConfig", "强拖电压"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "无感控制参数"));
    r << f32(1, 258, QT_TRANSLATE_NOOP("DetailedConfig", "锁相环带宽"));
    r << f32(1, 259, QT_TRANSLATE_NOOP("DetailedConfig", "模型临界速度"));
    r << f32(1, 260, QT_TRANSLATE_NOOP("DetailedConfig", "锁相环速度滤波"));
    r << f32(1, 261, QT_TRANSLATE_NOOP("DetailedConfig", "补偿速度"));
    r << f32(1, 262, QT_TRANSLATE_NOOP("DetailedConfig", "补偿电流"));
    r << f32(1, 263, QT_TRANSLATE_NOOP("DetailedConfig", "补偿增益"));
    r << f32(1, 264, QT_TRANSLATE_NOOP("DetailedConfig", "无传感器模式死区速度"));
    r << f32(1, 265, QT_TRANSLATE_NOOP("DetailedConfig", "开始融合的速度"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "力矩标定参数"));
    r << f32(1, 282, QT_TRANSLATE_NOOP("DetailedConfig", "转矩->电流多项式系数A"));
    r << f32(1, 283, QT_TRANSLATE_NOOP("DetailedConfig", "转矩->电流多项式系数B"));
    r << f32(1, 284, QT_TRANSLATE_NOOP("DetailedConfig", "转矩->电流多项式系数C"));
    r << f32(1, 285, QT_TRANSLATE_NOOP("DetailedConfig", "电流->转矩多项式系数X"));
    r << f32(1, 286, QT_TRANSLATE_NOOP("DetailedConfig", "电流->转矩多项式系数Y"));
    r << f32(1, 287, QT_TRANSLATE_NOOP("DetailedConfig", "电流->转矩多项式系数Z"));
    r << f32(1, 288, QT_TRANSLATE_NOOP("DetailedConfig", "力矩限幅"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "摩擦补偿参数"));
    r << f32(1, 305, QT_TRANSLATE_NOOP("DetailedConfig", "库仑摩擦力"));
    r << f32(1, 306, QT_TRANSLATE_NOOP("DetailedConfig", "最大静摩擦力"));
    r << f32(1, 307, QT_TRANSLATE_NOOP("DetailedConfig", "粘滞摩擦系数"));
    r << f32(1, 308, QT_TRANSLATE_NOOP("DetailedConfig", "死区速度"));
    // A flag shown as a plain number: with Uint32 it gets a line edit that takes any unsigned
    // value, and no catalogue labels.
    r << u32(1, 309, QT_TRANSLATE_NOOP("DetailedConfig", "摩擦补偿校准成功标志"));
    r << f32(1, 310, QT_TRANSLATE_NOOP("DetailedConfig", "摩擦补偿百分比"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "绕组温度电流参数"));
    r << f32(1, 327, QT_TRANSLATE_NOOP("DetailedConfig", "五次多项式系数5"));
    // The coefficients are stored from the highest number down: word 327 is coefficient 5 and word
    // 332 is coefficient 0, so index and number add up to 332.
    r << f32(1, 328, QT_TRANSLATE_NOOP("DetailedConfig", "五次多项式系数4"));
    r << f32(1, 329, QT_TRANSLATE_NOOP("DetailedConfig", "五次多项式系数3"));
    r << f32(1, 330, QT_TRANSLATE_NOOP("DetailedConfig", "五次多项式系数2"));
    r << f32(1, 331, QT_TRANSLATE_NOOP("DetailedConfig", "五次多项式系数1"));
    r << f32(1, 332, QT_TRANSLATE_NOOP("DetailedConfig", "五次多项式系数0"));
    r << f32(1, 333, QT_TRANSLATE_NOOP("DetailedConfig", "温度积分系数最大值"));
    r << f32(1, 334, QT_TRANSLATE_NOOP("DetailedConfig", "开始估算的最小电流"));
    r << f32(1, 335, QT_TRANSLATE_NOOP("DetailedConfig", "输入最大电流限制"));

    r << group(QT_TRANSLATE_NOOP("DetailedConfig", "错误检测参数"));
    // The leading space is part of the source text by which the translation is found; dropping it
    // here alone would leave the label untranslated.
    r << f32(1, 352, QT_TRANSLATE_NOOP("DetailedConfig", " Iq保护电流"));
    r << f32(1, 353, QT_TRANSLATE_NOOP("DetailedConfig", " Iq保护电流时间 秒"));
    r << f32(1, 354, QT_TRANSLATE_NOOP("DetailedConfig", " 芯片过温保护阈值"));
    r << f32(1, 355, QT_TRANSLATE_NOOP("DetailedConfig", " Mos过温保护阈值"));
    r << f32(1, 356, QT_TRANSLATE_NOOP("DetailedConfig", " 绕组过温保护阈值"));
    r << f32(1, 357, QT_TRANSLATE_NOOP("DetailedConfig", " 过温保护时间 秒"));
    r << f32(1, 358, QT_TRANSLATE_NOOP("DetailedConfig", "Mos温度警告阈值"));
    r << f32(1, 359, QT_TRANSLATE_NOOP("DetailedConfig", "绕组温度警告阈值"));
    r << f32(1, 360, QT_TRANSLATE_NOOP("DetailedConfig", "位置限制最大值"));
    r << f32(1, 361, QT_TRANSLATE_NOOP("DetailedConfig", "位置限制最小值"));
    // Times in this group differ in unit: words 353 and 357 are labelled in seconds, this one and
    // 363 in milliseconds. Nothing converts them; the number is stored as entered.
    r << f32(1, 362, QT_TRANSLATE_NOOP("DetailedConfig", "Mos过温恢复时间限制(ms)"));
    r << f32(1, 363, QT_TRANSLATE_NOOP("DetailedConfig", "绕组过温恢复时间限制(ms)"));
    r << f32(1, 364, QT_TRANSLATE_NOOP("DetailedConfig", "缺相检测最小速度(rads)"));
    r << f32(1, 365, QT_TRANSLATE_NOOP("DetailedConfig", "过压阈值"));
    // The highest index written out in this table; it ends at byte 1467, well inside the 4096
    // bytes.
    r << f32(1, 366, QT_TRANSLATE_NOOP("DetailedConfig", "低压阈值"));
    return r;
}

} // namespace

QVector<DetailedConfig::word_row_t> const& DetailedConfig::word_map()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and row positions never change. apply_labels depends on that when it pairs rows with
    // all_items by index.
    static QVector<word_row_t> const rows = make_map();
    return rows;
}
