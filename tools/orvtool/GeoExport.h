#pragma once
// The analyses of a data directory as points on a map: a GeoJSON feature
// collection (RFC 7946) and a KML document, one point per analysis with its
// tag, time, compounds and highest alarm level (docs/file-formats.md).
// Standard C++ only.

#include "link/location/LocationFix.h"

#include <string>
#include <vector>

struct COrvGeoCompound
{
    std::string name;
    float concentration = 0; // ppm; two peaks of one compound are added
    int alarmLevel = 0; // 0 none, 1 ALARM, 2 ALARM2
};

struct COrvGeoPoint
{
    std::string file; // relative to the exported directory
    std::string instrument;
    std::string tag;
    std::string time; // "yyyy-mm-ddThh:mm:ss", the instrument's clock
    std::string detector; // "PID", "ECD"
    char column = 'A';
    bool locationRecorded = false; // a sidecar was found
    CLocationFix fix;
    std::vector<COrvGeoCompound> compounds;

    int HighestAlarmLevel() const;
};

// Every point; one without a fix has a null geometry.
std::string OrvGeoJson(const std::vector<COrvGeoPoint>& points);
// The points with a fix, as placemarks.
std::string OrvGeoKml(const std::vector<COrvGeoPoint>& points);

// Text made safe for the two formats: bytes that are not UTF-8 are taken as
// Latin-1 (the instrument's texts are 8-bit).
std::string OrvUtf8(const std::string& bytes);
std::string OrvJsonString(const std::string& text);
std::string OrvXmlText(const std::string& text);
