#pragma once

#include <string>

/// Starts the system's "open" tool with `url` as its only argument, without a shell, so that the
/// default browser shows the address; the tool's result is not examined.
void OpenBrowserOnUrl(const std::string& url);
