#pragma once
// The one place the program makes the pages of its tabbed view.

class CQuelFormView;

// The page of tab 0 "Assay", 1 "Instrument", 2 "Log Review" or 3 "Compound Review".
CQuelFormView* CreatePage(int tab);
