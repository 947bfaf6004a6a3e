#pragma once
// Command ids and menu titles of the review pages.

namespace ReviewCommand {
constexpr int UpdateListing = 34101;
constexpr int AutoUpdate = 34102;
constexpr int PrintAnalysis = 34103;
constexpr int PrintLogReport = 34104;
constexpr int Reintegrate = 34105;
constexpr int IntegrationMethod = 34106;
constexpr int LabelNone = 34110; // + label mode 0 to 3
constexpr int LabelNumbers = 34111;
constexpr int LabelNames = 34112;
constexpr int LabelNumbersAndNames = 34113;
constexpr int OverlayOffset = 34114;
} // namespace ReviewCommand

namespace ReviewMenu {
constexpr const char* Review = "&Review";
} // namespace ReviewMenu
