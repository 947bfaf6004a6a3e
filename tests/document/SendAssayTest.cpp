// Sending the assay: the records queued, where they stay, the questions and
// the refusals.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "data/LittleEndian.h"
#include "document/AssayLinkRecorder.h"
#include "document/AssayStaging.h"
#include "document/GravikDoc.h"
#include "link/protocol/AssayRecords.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Checks what CGravikDoc::SendAssay hands to the link and when it refuses. Tests fill the
// document's methods and libraries, send, and compare link.records with the expected tables by
// type, control, offset and length. The scripted ui supplies the answers to questions and keeps
// the messages, so a refusal shows as a message together with an empty record list. The link's
// sendStatus and drops are set by hand to play its progress, which decides whether a second send
// is accepted and what GetAssayTransfer reports.
class SendAssay : public ::testing::Test
{
protected:
    SendAssay()
    {
        doc.SetAssayLink(&link);
        doc.SetAssayName("C:\\ASSAYS\\BTEX.APP");
        doc.SetInstrumentHasECD(1); // matches the ECD support of a new assay: no question
    }

    // Leaves the given detector and column selected, so a test that cares about the selection sets
    // it again afterwards. Three compounds get the names C00, C01, C02 and the times 100, 110,
    // 120. A failing ASSERT leaves this helper but not the calling test.
    void AddCompounds(int detector, int column, int count, float firstTime = 100.0f)
    {
        doc.SetDetector(detector);
        doc.SetColumn(column);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(
                doc.AddCompound(MakeCompound(QuelFormat("C%02d", i), firstTime + 10.0f * static_cast<float>(i))), 1);
    }

    // Keeps the queue order, so an index into the result counts the records of that type and
    // control as they were sent. The pointers refer into link.records and must be used before it
    // is cleared or another send adds to it.
    std::vector<const CAssayLinkRecorder::Record*> OfType(int type, int control) const
    {
        std::vector<const CAssayLinkRecorder::Record*> found;
        for (const auto& r : link.records)
            if (r.type == type && r.control == control)
                found.push_back(&r);
        return found;
    }

    ScriptedUiServices ui;
    CAssayLinkRecorder link;
    // Declared last and so destroyed first: the document holds a pointer to link, which must
    // outlive it.
    CGravikDoc doc;
};

TEST_F(SendAssay, QueuesTheTablesInOrderFromTheStagingArea)
{
    AddCompounds(CGravikDoc::kDetectorPID, 1, 3);
    AddCompounds(CGravikDoc::kDetectorECD, 2, 1);
    doc.SetAssayID(70000);
    CMethod method;
    method.SetAnalysisTime(321.0f);
    // SetMethod writes to the selected column, so C is selected first. The selection then moves to
    // B - PID, a place in the middle of the tables, to show that sending brings it back.
    doc.SetColumn(2);
    doc.SetMethod(method);
    doc.SetDetector(CGravikDoc::kDetectorPID);
    doc.SetColumn(1);

    ASSERT_EQ(doc.SendAssay(), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorPID);
    EXPECT_EQ(doc.GetColumn(), 1);

    // Header, then per column: method, ECD int. method and library, PID int.
    // method and library (each library ends with its terminator).
    struct Expected
    {
        int type, control, offset, length;
    };
    // The list comes to 20 records: the header, 3 methods, 6 integration methods, and 10 library
    // records made of 4 compounds and 6 terminators.
    std::vector<Expected> expected = { { 14, 0, 0, 20 } };
    // The first index is the detector in sending order, ECD then PID; the second is the column.
    // ECD holds one compound in C, PID three in B.
    const int libraryCounts[2][3] = { { 0, 0, 1 }, { 0, 3, 0 } };
    for (int c = 0; c < 3; ++c) {
        expected.push_back({ 4, 0, c * 34, 34 });
        for (int d = 0; d < 2; ++d) {
            // The control value tells the detectors apart, since both use the same offsets for
            // their tables.
            int control = d == 0 ? 0x20 : 0x00;
            expected.push_back({ 6, control, c * 34, 34 });
            // The <= adds the terminator after the last compound. A column's table spans 2250
            // bytes, 25 places of 90, so the terminator of B - PID lies at 2250 + 3 * 90 = 2520.
            for (int j = 0; j <= libraryCounts[d][c]; ++j)
                expected.push_back({ 1, control, c * 2250 + j * 90, 90 });
        }
    }
    // Must stop the test on a mismatch, because the loop below indexes link.records by the
    // expected count.
    ASSERT_EQ(link.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = link.records[i];
        EXPECT_EQ(r.type, expected[i].type);
        EXPECT_EQ(r.control, expected[i].control);
        EXPECT_EQ(r.offset, expected[i].offset);
        EXPECT_EQ(r.length, expected[i].length);
        // The record still lies where it was handed over, unchanged.
        ASSERT_EQ(static_cast<int>(r.bytes.size()), r.length);
        EXPECT_EQ(std::memcmp(r.data, r.bytes.data(), r.bytes.size()), 0);
    }

    // Header: "BTEX.APP" blank-padded to 17 and a zero; ID 70000 in 16 bits.
    const auto& header = link.records[0];
    // The length 18 is given explicitly so that the closing zero is compared too. The folder part
    // of the assay name is not sent.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(header.bytes.data()), 18), std::string("BTEX.APP         \0", 18));
    // The ID is cut to its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(CByteBlock(header.bytes.data(), 20).GetU16(18), 4464);

    // Each record sits at its table place in the staging area.
    const CAssayStaging& staging = doc.GetAssayStaging();
    EXPECT_EQ(header.data, staging.header);
    auto methods = OfType(4, 0);
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[2]->data, staging.methods[2]);
    MethodRecordBytes methodBytes = EncodeMethodRecord(method);
    EXPECT_TRUE(methods[2]->bytes == std::vector<uint8_t>(methodBytes.begin(), methodBytes.end()));
    auto ecdIntMethods = OfType(6, 0x20);
    ASSERT_EQ(ecdIntMethods.size(), 3u);
    // The staging tables are indexed by detector, with ECD as 0, and then by column, so this is
    // the entry for B - ECD.
    EXPECT_EQ(ecdIntMethods[1]->data, staging.intMethods[0][1]);

    auto pid = OfType(1, 0x00);
    ASSERT_EQ(pid.size(), 1u + 4u + 1u); // A: terminator; B: 3 and terminator; C: terminator
    EXPECT_EQ(pid[1]->offset, 2250);
    EXPECT_EQ(pid[2]->offset, 2340);
    EXPECT_EQ(pid[3]->offset, 2430);
    EXPECT_EQ(pid[4]->offset, 2520);
    // Detector PID, column B, fourth place: the terminator directly follows the three compounds.
    EXPECT_EQ(pid[4]->data, staging.libraries[1][1][3]);
    CCompoundRecord first, terminator;
    ASSERT_EQ(CCompoundRecord::Decode(pid[1]->bytes.data(), 90, first), 1);
    EXPECT_EQ(first.name, "C00");
    ASSERT_EQ(CCompoundRecord::Decode(pid[4]->bytes.data(), 90, terminator), 1);
    EXPECT_TRUE(terminator.IsTerminator());
    uint8_t fresh[90];
    CLibraryCompound().PackRecord(fresh);
    // The terminator must match a packed default compound byte for byte, not merely be recognized
    // as a terminator.
    EXPECT_EQ(std::memcmp(pid[4]->bytes.data(), fresh, 90), 0);
    auto ecd = OfType(1, 0x20); // A, B: terminators; C: one compound and the terminator
    ASSERT_EQ(ecd.size(), 4u);
    // The terminators of A and B come first, so index 2 is the compound in C, at the start of that
    // column's table.
    EXPECT_EQ(ecd[2]->offset, 2 * 2250);
    EXPECT_EQ(ecd[2]->data, staging.libraries[0][2][0]);
}

TEST_F(SendAssay, CompoundRecordsCarryPointsAndTenthsOfSeconds)
{
    doc.SetDetector(CGravikDoc::kDetectorPID);
    doc.SetColumn(0);
    CLibraryCompound seven = MakeCompound("Seven", 123.46f);
    // MakeCompound already brings one point, the origin, so six more make seven, two more than the
    // five a record holds.
    for (int i = 1; i < 7; ++i)
        seven.AddFitPoint(10.0f * static_cast<float>(i), static_cast<float>(i));
    ASSERT_EQ(seven.GetFitCount(), 7);
    CLibraryCompound two = MakeCompound("Two", 200.0f);
    two.AddFitPoint(50.0f, 5.0f);
    doc.AddCompound(seven);
    doc.AddCompound(two);
    ASSERT_EQ(doc.SendAssay(), 1);

    auto pid = OfType(1, 0x00);
    CByteBlock a(pid[0]->bytes.data(), 90);
    EXPECT_EQ(a.GetText(0, 20), "Seven");
    // The time is cut, not rounded, to tenths: 123.46 s gives 1234, where rounding would give
    // 1235.
    EXPECT_EQ(a.GetU16(28), 1234);
    // The first five points are sent and the rest left out. Each pair takes 8 bytes from offset
    // 38, with the concentration first, although AddFitPoint takes the area first. Point 2 has
    // concentration 2 at 54 and area 20 at 58.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.GetF32(38 + 8 * static_cast<size_t>(i)), static_cast<float>(i)); // concentration
        EXPECT_EQ(a.GetF32(42 + 8 * static_cast<size_t>(i)), 10.0f * static_cast<float>(i)); // area
    }
    CByteBlock b(pid[1]->bytes.data(), 90);
    EXPECT_EQ(b.GetText(0, 20), "Two");
    EXPECT_EQ(b.GetF32(46), 5.0f);
    EXPECT_EQ(b.GetF32(50), 50.0f);
    // Two points end at byte 54; the places of the three unused ones, up to byte 78, must be zero
    // and hold nothing from another compound.
    for (size_t at = 54; at < 78; ++at)
        EXPECT_EQ(b.GetU8(at), 0) << at;
}

TEST_F(SendAssay, AsksAboutInstrumentAndDetector)
{
    const char* kInstrument = "This Assay was not intended to be used with this Instrument. Continuing may cause "
                              "compounds to be improperly identified! Do you wish to continue?";
    const char* kNoECD = "The Assay contains information for an ECD, which the instrument does not contain! Continue "
                         "anyway?";
    const char* kExtraECD = "This instrument has an ECD, for which the Assay contains no information! Continue anyway?";
    struct Case
    {
        const char* assaySerial;
        const char* instrumentSerial;
        int ecdSupport;
        int hasECD;
        std::deque<int> answers;
        std::vector<CString> questions;
        int result;
    };
    const int yes = IUiServices::IdYes, no = IUiServices::IdNo;
    // The instrument question comes before the ECD question, and a No to either ends the send. The
    // ECD question appears when the two flags differ: support without a detector gives kNoECD, a
    // detector without support gives kExtraECD.
    const Case cases[] = {
        { "", "P-7", 1, 1, {}, {}, 1 }, // an empty assay serial never asks
        { "P-7", "P-7", 1, 1, {}, {}, 1 },
        { "P-7", "", 1, 1, { yes }, { kInstrument }, 1 }, // no instrument connected
        { "P-7", "P-8", 1, 1, { no }, { kInstrument }, 0 }, // No: the ECD check is not reached
        { "P-7", "P-8", 1, 0, { yes, no }, { kInstrument, kNoECD }, 0 },
        { "", "", 1, 0, { yes }, { kNoECD }, 1 },
        { "", "", 0, 1, { no }, { kExtraECD }, 0 },
        { "", "", 0, 1, { yes }, { kExtraECD }, 1 },
        { "", "", 0, 0, {}, {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.assaySerial << "/" << c.instrumentSerial << " " << c.ecdSupport << c.hasECD);
        // The document, the ui and the link are shared by all cases, so messages, answers and
        // records left by the previous case are replaced first.
        ui.messages.clear();
        ui.answers = c.answers;
        link.records.clear();
        doc.SetSerialNumber(c.assaySerial);
        doc.SetInstrumentSerial(c.instrumentSerial);
        doc.SetECDSupport(c.ecdSupport);
        doc.SetInstrumentHasECD(c.hasECD);
        EXPECT_EQ(doc.SendAssay(), c.result);
        EXPECT_EQ(ui.Texts(), c.questions);
        for (const auto& m : ui.messages)
            EXPECT_EQ(m.buttons, IUiServices::YesNo);
        // Sent: header, 3 methods, 6 integration methods, 6 terminators.
        EXPECT_EQ(link.records.size(), c.result ? 16u : 0u);
    }
}

TEST_F(SendAssay, RefusesALibraryTooLargeForTheInstrumentTable)
{
    // 24 compounds and the terminator fill the 25 places exactly, the largest library that can be
    // sent.
    AddCompounds(CGravikDoc::kDetectorPID, 0, 24);
    ASSERT_EQ(doc.SendAssay(), 1);
    auto pid = OfType(1, 0x00);
    EXPECT_EQ(pid[24]->offset, 24 * 90); // the terminator takes the table's last place
    EXPECT_EQ(pid[24]->data, doc.GetAssayStaging().libraries[1][0][24]);

    link.records.clear();
    AddCompounds(CGravikDoc::kDetectorPID, 1, 25);
    // The oversized library is not the selected one: the check has to cover every table, and the
    // refusal must still leave the selection alone.
    doc.SetDetector(CGravikDoc::kDetectorECD);
    EXPECT_EQ(doc.SendAssay(), 0);
    // Not even the header is queued, so the size check comes before the first record.
    EXPECT_TRUE(link.records.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("B - PID"), CString::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("25"), CString::npos);
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorECD);
}

// A value that is not a number never reaches the instrument.
TEST_F(SendAssay, RefusesValuesThatAreNotNumbers)
{
    // Works on a copy of column B's method; the change counts once SetMethod stores it in the
    // selected column.
    CMethod method = doc.GetMethod(1);
    method.SetAnalysisTime(NAN);
    doc.SetColumn(1);
    doc.SetMethod(method);
    EXPECT_EQ(doc.SendAssay(), 0);
    EXPECT_TRUE(link.records.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The Assay holds values that are not numbers! It is not sent.");
    // The detail names the column by letter and the field, so the user can find the bad value.
    EXPECT_EQ(ui.messages[0].detail, "Method B: AnalysisTime");
}

TEST_F(SendAssay, WaitsForTheLinkToDeliverTheEarlierTransfer)
{
    ASSERT_EQ(doc.SendAssay(), 1);
    const CAssayStaging& staging = doc.GetAssayStaging();
    // Queued records point into the staging area, so encoding a new assay there would change data
    // that is still being sent. This copy shows whether the header was touched.
    uint8_t before[sizeof staging.header];
    std::memcpy(before, staging.header, sizeof before);

    link.records.clear();
    link.sendStatus = 120; // still queued: the staging area must not change
    // A different name would change the header's title, so the comparison below would notice if
    // the refused send had encoded anything.
    doc.SetAssayName("OTHER.APP");
    EXPECT_EQ(doc.SendAssay(), 0);
    EXPECT_TRUE(link.records.empty());
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(std::memcmp(before, staging.header, sizeof before), 0);

    link.sendStatus = 0;
    EXPECT_EQ(doc.SendAssay(), 1);
}

// The state of the latest transfer (what orvctl exec SendAssay --wait reads
// through the server's item "AssayTransfer").
TEST_F(SendAssay, TransferStateFollowsTheLink)
{
    int queued = -1;
    EXPECT_EQ(doc.GetAssayTransfer(queued), CGravikDoc::AssayTransfer::None);
    ASSERT_EQ(doc.SendAssay(), 1);
    // Any status other than 0 counts as still sending, and the same number comes back through
    // queued.
    link.sendStatus = 1500;
    EXPECT_EQ(doc.GetAssayTransfer(queued), CGravikDoc::AssayTransfer::Sending);
    EXPECT_EQ(queued, 1500);
    link.sendStatus = 0;
    EXPECT_EQ(doc.GetAssayTransfer(queued), CGravikDoc::AssayTransfer::Delivered);

    // Another transfer that the link drops: its send status falls to 0 too.
    ASSERT_EQ(doc.SendAssay(), 1);
    // The send status is 0 here as it is after a delivery; the raised drop count is what tells the
    // two apart.
    link.drops = 1;
    EXPECT_EQ(doc.GetAssayTransfer(queued), CGravikDoc::AssayTransfer::Dropped);
    // One refused while the link is busy.
    link.sendStatus = 10;
    EXPECT_EQ(doc.SendAssay(), 0);
    // The refused attempt becomes the latest transfer and replaces the Dropped state reported
    // before it.
    EXPECT_EQ(doc.GetAssayTransfer(queued), CGravikDoc::AssayTransfer::Refused);
}

TEST(SendAssayWithoutLink, SendsNothing)
{
    ScriptedUiServices ui;
    CGravikDoc doc;
    // Without a link the send fails quietly: it returns 0 before any question or message.
    EXPECT_EQ(doc.SendAssay(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
