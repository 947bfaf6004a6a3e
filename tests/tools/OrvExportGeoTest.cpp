// orvtool export-geo: a data directory's analyses as GeoJSON and KML points,
// read back with a JSON and an XML parser.

#include "TempDir.h"
#include "ToolRun.h"
#include "data/Chromatogram.h"
#include "link/location/LocationSidecar.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Saves small analyses into a temporary directory, runs orvtool export-geo over it, and checks the
// exit code, the summary line and the exported files. WriteAnalysis supplies the same peaks under
// a caller's name and tag, so the tests vary just the location sidecar and the file's readability.
// The sidecar has to be written after the analysis it belongs to and before the tool runs. The
// GeoJSON is expected to hold a feature for each readable analysis, located or not, while the KML
// gets a placemark only where there is a position.
class OrvExportGeo : public ::testing::Test
{
protected:
    // An analysis of column B, PID, with two benzene peaks (one ALARM2) and
    // toluene without alarm.
    std::string WriteAnalysis(const std::string& name, const std::string& tag)
    {
        CChromatogram c;
        std::vector<int32_t> samples(200, 10);
        c.SetData(static_cast<int>(samples.size()), samples.data(), -1);
        c.SetTime(CQuelTime(2026, 12, 19, 11, 3, 10));
        c.SetDetector(1);
        c.SetColumn(1);
        c.SetTag(tag.c_str());
        c.SetInstrument("P1234");
        const struct
        {
            const char* name;
            float ppm;
            unsigned char status;
        } peaks[]
            = { { "Benzene", 10.5f, 0x01 }, { "Benzene", 2.0f, 0x03 }, { "Toluene", 4.25f, 0 }, { "Unknown", 9, 0 } };
        // The two Benzene entries test merging: their concentrations add up to 10.5 + 2.0 = 12.5
        // and the higher alarm wins, so status 0x03 has to come out as level 2. "Unknown" has the
        // second largest concentration and must still be left out of the compounds.
        for (const auto& peak : peaks) {
            CPeak p;
            p.SetName(peak.name);
            p.SetConcentration(peak.ppm);
            p.SetStatus(peak.status);
            c.AddPeak(p);
        }
        // Names may carry subdirectories, as in "data/P1234/B6121900.PID", so the parent has to
        // exist before Save.
        const std::string path = m_dir.File(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the path.
        EXPECT_EQ(c.Save(path), 1);
        return path;
    }

    TempDir m_dir;
};

TEST_F(OrvExportGeo, WritesOnePointPerAnalysisWithItsLocationCompoundsAndAlarm)
{
    // The tag mixes quotes, a control character and Latin-1 bytes, each of which needs its own
    // treatment in JSON and in XML. The second tag adds angle brackets, which would break the KML
    // if they were copied in unescaped.
    const std::string located = WriteAnalysis("data/P1234/B6121900.PID", "Well \"7\"\x01 \xE9t\xE9");
    const std::string lost = WriteAnalysis("data/P1234/B6121901.PID", "Well 8 <north>");
    WriteAnalysis("data/P1234/B6121902.PID", "Well 9");
    CLocationFix fix;
    fix.valid = true;
    fix.latitude = -33.8688197;
    fix.longitude = 151.2092955;
    ASSERT_TRUE(CLocationFix::ParseTime("2026-12-19T00:03:12Z", fix.fixTime));
    ASSERT_EQ(LocationSidecar::Write(located, fix), 1);
    // A default fix still leaves a sidecar, which the export reports as "no fix". The third
    // analysis gets no sidecar at all and is reported as "not recorded".
    ASSERT_EQ(LocationSidecar::Write(lost, CLocationFix()), 1);

    const ToolRun run
        = RunOrvTool({ "export-geo", m_dir.File("data"), "--out", m_dir.File("map") }, m_dir.File("stderr.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "3 analyses written (1 with a location), 0 could not be read\n");

    QJsonParseError error {};
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(m_dir.File("map/analyses.geojson"))), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document["type"].toString(), "FeatureCollection");
    const QJsonArray features = document["features"].toArray();
    ASSERT_EQ(features.size(), 3);

    const QJsonObject first = features[0].toObject();
    const QJsonArray coordinates = first["geometry"]["coordinates"].toArray();
    ASSERT_EQ(coordinates.size(), 2);
    EXPECT_DOUBLE_EQ(coordinates[0].toDouble(), 151.2092955); // longitude first
    EXPECT_DOUBLE_EQ(coordinates[1].toDouble(), -33.8688197);
    const QJsonObject properties = first["properties"].toObject();
    EXPECT_EQ(properties["file"].toString(), "P1234/B6121900.PID");
    // Byte 0xE9 comes back as the UTF-8 pair C3 A9, and the control character survives, since JSON
    // can escape it.
    EXPECT_EQ(properties["tag"].toString(), QString::fromUtf8("Well \"7\"\x01 \xC3\xA9t\xC3\xA9"));
    // The analysis time carries no zone, while the fix time below ends in Z for UTC.
    EXPECT_EQ(properties["time"].toString(), "2026-12-19T11:03:10");
    EXPECT_EQ(properties["column"].toString(), "B");
    EXPECT_EQ(properties["fixTime"].toString(), "2026-12-19T00:03:12Z");
    EXPECT_EQ(properties["alarmLevel"].toInt(), 2);
    EXPECT_EQ(properties["alarm"].toString(), "ALARM2");
    const QJsonArray compounds = properties["compounds"].toArray();
    ASSERT_EQ(compounds.size(), 2); // "Unknown" left out, the two benzene peaks added
    EXPECT_EQ(compounds[0]["name"].toString(), "Benzene");
    EXPECT_DOUBLE_EQ(compounds[0]["concentration"].toDouble(), 12.5);
    EXPECT_EQ(compounds[0]["alarmLevel"].toInt(), 2);
    EXPECT_EQ(compounds[1]["name"].toString(), "Toluene");
    EXPECT_EQ(compounds[1]["alarmLevel"].toInt(), 0);

    EXPECT_TRUE(features[1]["geometry"].isNull());
    EXPECT_EQ(features[1]["properties"]["location"].toString(), "no fix");
    EXPECT_TRUE(features[2]["geometry"].isNull());
    EXPECT_EQ(features[2]["properties"]["location"].toString(), "not recorded");

    QDomDocument kml;
    ASSERT_TRUE(kml.setContent(QByteArray::fromStdString(ReadAll(m_dir.File("map/analyses.kml")))));
    const QDomNodeList placemarks = kml.elementsByTagName("Placemark");
    // Of the three analyses one has a position, so a second placemark would mean a point was
    // invented for the others.
    ASSERT_EQ(placemarks.size(), 1);
    const QDomElement placemark = placemarks.at(0).toElement();
    // XML 1.0 does not allow character 0x01, so a space takes its place; with the space already in
    // the tag that makes two.
    EXPECT_EQ(placemark.firstChildElement("name").text(), QString::fromUtf8("Well \"7\"  \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(placemark.firstChildElement("Point").firstChildElement("coordinates").text(), "151.2092955,-33.8688197");
    EXPECT_TRUE(placemark.firstChildElement("description").text().contains("Benzene: 12.5 ppm (ALARM2)"));
}

TEST_F(OrvExportGeo, RefusesAMissingDirectoryAndNamesAnUnreadableAnalysis)
{
    // A missing directory gives exit 2, whereas an unreadable file inside a good directory gives 1
    // further down.
    EXPECT_EQ(RunOrvTool({ "export-geo", m_dir.File("none") }, m_dir.File("stderr.txt")).exitCode, 2);
    WriteAnalysis("data/A6121900.PID", "Well 1");
    {
        // The inner block closes the stream, so the text is on disk before the tool reads it.
        std::ofstream broken(m_dir.File("data/A6121901.PID"));
        broken << "not an analysis";
    }
    const ToolRun run = RunOrvTool({ "export-geo", m_dir.File("data") }, m_dir.File("stderr.txt"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("A6121901.PID"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "1 analyses written (0 with a location), 1 could not be read\n");
    // Without --out the files go into the data directory itself, and one bad analysis does not
    // stop the export of the other.
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("data/analyses.geojson")));
}

} // namespace
