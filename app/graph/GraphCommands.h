#pragma once
// Command ids of the graph's View menu entries and of its right-button popup
// menu, with their menu texts. A page offers every command to its graph
// first; the graph handles these.

#include <array>

namespace GraphCommand {
constexpr int PreviousZoom = 33101;
constexpr int Grid = 33102;
constexpr int AutoRange = 33103;
constexpr int Normalize = 33104;
constexpr int SmoothNone = 33110; // width 1
constexpr int Smooth3 = 33111;
constexpr int Smooth5 = 33112;
constexpr int Smooth7 = 33113;
constexpr int Smooth9 = 33114;
constexpr int Smooth13 = 33115;
constexpr int Smooth15 = 33116;
constexpr int LabelSmall = 33120;
constexpr int LabelMedium = 33121;
constexpr int LabelLarge = 33122;
constexpr int LabelAutomatic = 33123;
constexpr int StatusBlock = 33130;
} // namespace GraphCommand

// The popup menu every page sets for its graphs.
constexpr int kGraphPopupMenu = 159;

struct GraphCommandInfo
{
    int id;
    const char* text;
    int value; // smoothing width or label size factor; 0 otherwise
};

inline constexpr std::array<GraphCommandInfo, 7> kSmoothCommands { {
    { GraphCommand::SmoothNone, "None", 1 },
    { GraphCommand::Smooth3, "3 Points", 3 },
    { GraphCommand::Smooth5, "5 Points", 5 },
    { GraphCommand::Smooth7, "7 Points", 7 },
    { GraphCommand::Smooth9, "9 Points", 9 },
    { GraphCommand::Smooth13, "13 Points", 13 },
    { GraphCommand::Smooth15, "15 Points", 15 },
} };

inline constexpr std::array<GraphCommandInfo, 4> kLabelSizeCommands { {
    { GraphCommand::LabelSmall, "&Small", 1 },
    { GraphCommand::LabelMedium, "&Medium", 5 },
    { GraphCommand::LabelLarge, "&Large", 20 },
    { GraphCommand::LabelAutomatic, "&Automatic", 0 },
} };

inline constexpr std::array<GraphCommandInfo, 5> kViewCommands { {
    { GraphCommand::PreviousZoom, "&Previous Zoom", 0 },
    { GraphCommand::Grid, "&Grid", 0 },
    { GraphCommand::AutoRange, "&Auto Range", 0 },
    { GraphCommand::Normalize, "&Normalize", 0 },
    { GraphCommand::StatusBlock, "S&tatus Block", 0 },
} };

// Titles of the two sub-menus that group the smoothing and label size entries.
inline constexpr const char* kSmoothMenuText = "Smoot&hing";
inline constexpr const char* kLabelSizeMenuText = "&Font Size";
