/*
 * Holds the fixed table of robot layouts and turns the page's two selectors into a position in it.
 * The functions are tied by row order: layout_of returns literal positions, so moving a row in
 * layouts() means changing those numbers too.
 */
#include "series/series_layout.h"

namespace series_layout {
QVector<layout_t> const& layouts()
{
    // Built on the first call and kept until exit. Octet lists shorter than eight are zero-filled;
    // the leading zeros of waist_p2 keep 90 at n = 3. The dog's first group lands in slot 4, as
    // its slots 0 to 3 hold -1.
    static QVector<layout_t> const all{
        {"p1",
         "checkBox_body_p1",
         {{"head_p1", {93, 94, 95}},
          {"lefthand_p1", {10, 11, 12, 13, 14, 15, 16, 17}},
          {"righthand_p1", {30, 31, 32, 33, 34, 35, 36, 37}},
          {"waist_p1", {90, 91, 92}},
          {"leftleg_p1", {70, 71, 72, 73, 74, 75}},
          {"rightleg_p1", {50, 51, 52, 53, 54, 55}}},
         {0, 1, 2, 3, 4, 5, -1, -1}},
        {"p2",
         "checkBox_body_p2",
         {{"head_p2", {93, 95}},
          {"lefthand_p2", {10, 11, 12, 13, 14, 15, 16}},
          {"righthand_p2", {30, 31, 32, 33, 34, 35, 36}},
          {"waist_p2", {0, 0, 90}},
          {"leftleg_p2", {70, 71, 72, 73, 74, 75}},
          {"rightleg_p2", {50, 51, 52, 53, 54, 55}}},
         {0, 1, 2, 3, 4, 5, -1, -1}},
        {"dog",
         "checkBox_dog",
         {{"lf_leg", {51, 52, 53}}, {"rf_leg", {71, 72, 73}}, {"lh_leg", {61, 62, 63}}, {"rh_leg", {81, 82, 83}}},
         {-1, -1, -1, -1, 0, 1, 2, 3}},
        {"centaur",
         "checkBox_centaur",
         {{"head_centaur", {94, 94, 93}},
          {"lefthand_centaur", {14, 13, 12, 11, 10, 16, 15, 17}},
          {"righthand_centaur", {35, 34, 33, 32, 31, 30, 36, 37}},
          {"waist_centaur", {92, 91, 90}},
          {"lf_leg_centaur", {75, 74, 73, 72, 71, 70}},
          {"rf_leg_centaur", {54, 53, 52, 51, 101, 50}},
          {"lh_leg_centaur", {75, 74, 73, 72, 71, 70}},
          {"rh_leg_centaur", {75, 74, 73, 72, 71, 70}}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    return all;
}

// people_index counts only when layout_index is 0: (0, 1) gives 1, (1, 1) gives 2. Check for -1
// before indexing layouts().
int layout_of(int layout_index, int people_index)
{
    switch (layout_index) {
    case 0:
        return people_index == 0 ? 0 : people_index == 1 ? 1 : -1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return -1;
    }
}
} // namespace series_layout
