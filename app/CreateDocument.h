#pragma once
// The one place the program makes its document.

#include "services/FrameDocument.h"

#include <memory>

class CGravikApp;

// The assay document, its settings kept in the application's settings store.
// With writeSettings false (screenshots) the document reads its settings but
// writes nothing back.
std::unique_ptr<IFrameDocument> CreateDocument(CGravikApp& app, bool writeSettings);
