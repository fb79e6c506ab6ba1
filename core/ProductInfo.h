// The product's name and version, as the logs and the plug-in identification
// write them.
#pragma once

// "ZQV Audit"
inline constexpr char kProductName[] = "ZQV Audit";
// "1.0.3"
inline constexpr char kProductVersion[] = "1.0.3";
