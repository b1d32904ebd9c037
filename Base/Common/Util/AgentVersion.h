#pragma once

#include <string>

/// The word of a product code ("Agent", "TABULO", ...); logs an error and gives "" for an unknown code.
std::string GetModuleName(unsigned productCode);

/// The agent's version, "9.25.2.2".
std::string GetAgentVersion();

/// True when the number equals major + minor / 10 of the agent version.
bool CompareAgentMajorVersion(double& version);
