#pragma once
// The one place the program makes its document.

#include "FrameDocument.h"

#include <memory>

class CGravikApp;

std::unique_ptr<IFrameDocument> CreateDocument(CGravikApp& app);
