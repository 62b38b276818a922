#pragma once

#include "core/LanguageResolver.h"

#include <memory>

namespace tavelle::cli {

// A resolver with the default settings over the built-in recognizer.
std::unique_ptr<LanguageResolver> makeResolver();

} // namespace tavelle::cli
