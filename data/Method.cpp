/*
 * Keeps an instrument method's settings, works out the back-flush time from a short formula, and
 * carries the settings to and from an archive and onto a printed report. The formula reader takes
 * the run times from the same object, so the times and the formula text must be set before it
 * runs; changing a time later does not evaluate the formula again. Two results stay in the object
 * for the caller to look at: the error of the last evaluation and the names of the values refused
 * by the last archive read.
 */
#include "data/Method.h"

#include "data/Printer.h"
#include "quelio/QuelArchive.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a decimal number with an optional sign at p, the way the formula has
// always read them: the value is that of the longest prefix of the form
// [sign] digits [. digits] (0 when no digit follows); then the first
// character and every following digit and point are consumed.
float ReadNumber(const char*& p)
{
    const char* q = p;
    bool negative = false;
    // from_chars accepts no leading plus sign, so the sign is taken off here and applied at the
    // return.
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        ++q;
    }
    const char* first = q;
    while (IsDigit(*q))
        ++q;
    if (*q == '.') {
        ++q;
        while (IsDigit(*q))
            ++q;
    }
    double value = 0.0;
    if (q != first) {
        auto [end, ec] = std::from_chars(first, q, value, std::chars_format::fixed);
        if (ec == std::errc::result_out_of_range)
            value = HUGE_VAL;
        else if (ec != std::errc() || end != q)
            value = 0.0;
    }
    // The first character is consumed untested, so that a lone sign or point still moves the text
    // on and the caller's loop ends. For the same reason p must not stand at the terminating zero.
    // "-1.5.2" gives -1.5 and all six characters are passed.
    ++p;
    while (IsDigit(*p) || *p == '.')
        ++p;
    return static_cast<float>(negative ? -value : value);
}

} // namespace

bool CMethod::operator==(const CMethod& o) const
{
    // Floats are compared exactly, so a field holding nan makes a method unequal even to itself.
    // The last formula error and the refused field names are left out too, being results and not
    // settings.
    return m_analysisTime == o.m_analysisTime && m_injectTime == o.m_injectTime && m_backFlushTime == o.m_backFlushTime
        && m_pumpTime == o.m_pumpTime && m_pressure == o.m_pressure && m_ovenSetTemp == o.m_ovenSetTemp
        && m_ecdOvenSetTemp == o.m_ecdOvenSetTemp && m_sampleRate == o.m_sampleRate
        && m_sampleGrpRate == o.m_sampleGrpRate && m_backFlushStr == o.m_backFlushStr
        && m_dilutionFactor == o.m_dilutionFactor && m_ecdState == o.m_ecdState && m_pidState == o.m_pidState
        && m_injectMethod == o.m_injectMethod;
}

void CMethod::SetMethod(float analysisTime, float injectTime, float backFlushTime, float pumpTime, float pressure,
    float ovenSetTemp, float ecdOvenSetTemp, unsigned char gain, INJMTH injectMethod, float injectVolume,
    float sampleGrpRate, float sampleRate, float dilutionFactor, const CString& backFlushStr, unsigned char ecdState,
    unsigned char pidState)
{
    // Values are stored as given, without a range check. The formula is not evaluated:
    // backFlushTime stands until EvaluateBackFlushFormula replaces it.
    m_analysisTime = analysisTime;
    m_injectTime = injectTime;
    m_backFlushTime = backFlushTime;
    m_pumpTime = pumpTime;
    m_pressure = pressure;
    m_ovenSetTemp = ovenSetTemp;
    m_ecdOvenSetTemp = ecdOvenSetTemp;
    m_gain = gain;
    m_injectMethod = injectMethod;
    m_injectVolume = injectVolume;
    m_sampleGrpRate = sampleGrpRate;
    m_sampleRate = sampleRate;
    m_dilutionFactor = dilutionFactor;
    m_backFlushStr = backFlushStr;
    m_ecdState = ecdState;
    m_pidState = pidState;
}

namespace {
// T is deduced from both arguments, so pointer and field must have exactly the same type; a
// mismatch fails to compile instead of converting silently.
template<typename T> void Put(T* target, const T& value)
{
    if (target)
        *target = value;
}
} // namespace

void CMethod::GetMethod(float* analysisTime, float* injectTime, float* backFlushTime, float* pumpTime, float* pressure,
    float* ovenSetTemp, float* ecdOvenSetTemp, unsigned char* gain, INJMTH* injectMethod, float* injectVolume,
    float* sampleGrpRate, float* sampleRate, float* dilutionFactor, CString* backFlushStr, unsigned char* ecdState,
    unsigned char* pidState) const
{
    Put(analysisTime, m_analysisTime);
    Put(injectTime, m_injectTime);
    Put(backFlushTime, m_backFlushTime);
    Put(pumpTime, m_pumpTime);
    Put(pressure, m_pressure);
    Put(ovenSetTemp, m_ovenSetTemp);
    Put(ecdOvenSetTemp, m_ecdOvenSetTemp);
    Put(gain, m_gain);
    Put(injectMethod, m_injectMethod);
    Put(injectVolume, m_injectVolume);
    Put(sampleGrpRate, m_sampleGrpRate);
    Put(sampleRate, m_sampleRate);
    Put(dilutionFactor, m_dilutionFactor);
    Put(backFlushStr, m_backFlushStr);
    Put(ecdState, m_ecdState);
    Put(pidState, m_pidState);
}

// Keeps a running result and one pending operator, and applies each operand as soon as it is read,
// which gives the left-to-right order. With A = 60 and P = 10, "A-P*2" goes 0 + 60, 60 - 10, 50 *
// 2 = 100. Null or empty text gives 0 without an error, and an operator at the end of the text has
// no effect. An error does not stop the reading and a value is still returned, so the caller has
// to ask GetFormulaError.
float CMethod::EvaluateFormula(const char* text)
{
    // A parenthesis evaluates its inside afresh (clearing the error) and gives
    // one operand to the level around it. The levels are kept on a heap stack
    // so that deeply nested text cannot exhaust the call stack.
    struct Level
    {
        float result;
        char pending;
    };
    std::vector<Level> outer;
    const char none = 0;
    float result = 0.0f;
    // Starting at 0 with a plus pending lets the first operand be added like the others, and lets
    // a leading sign be read as part of a number.
    char pending = '+';
    m_formulaError = kFormulaOk;

    auto apply = [&](float operand) {
        switch (pending) {
        case '+':
            result += operand;
            break;
        case '-':
            result -= operand;
            break;
        case '*':
            result *= operand;
            break;
        case '/':
            // A zero divisor leaves the result as it was: "A/0" with A = 60 returns 60 with the
            // error set.
            if (operand == 0.0f)
                m_formulaError = kFormulaDivideByZero;
            else
                result /= operand;
            break;
        default:
            result = operand;
            break;
        }
        pending = none;
    };
    auto closeLevel = [&] {
        // The inside value is saved before result is overwritten, and the outer operator is
        // restored before apply, which uses it and then clears it.
        float inside = result;
        result = outer.back().result;
        pending = outer.back().pending;
        outer.pop_back();
        apply(inside);
    };

    const char* p = text ? text : "";
    while (*p) {
        char c = *p;
        if (c == ')') {
            // A closing parenthesis without an open one ends the evaluation, and the rest of the
            // text is ignored: "A)+5" gives A.
            if (outer.empty())
                break;
            ++p;
            closeLevel();
        } else if (IsDigit(c) || c == '.' || ((c == '+' || c == '-') && pending != none)) {
            // A sign belongs to the number only while an operator is pending. In "5-3" the minus
            // is the operator; in "5*-3" the '*' is already pending, so -3 is read and the result
            // is -15.
            apply(ReadNumber(p));
        } else if (c == 'A' || c == 'I' || c == 'P') {
            ++p;
            apply(c == 'A' ? m_analysisTime : c == 'I' ? m_injectTime : m_pumpTime);
        } else if ((c == '+' || c == '-' || c == '*' || c == '/') && pending == none) {
            ++p;
            pending = c;
        } else if (c == '(') {
            ++p;
            // Without this '*' the 2 in "2(A+I)" would be lost, since an operand with no operator
            // pending replaces the result. With A = 60 and I = 1, the 2 and the '*' are pushed,
            // the inside adds up to 61, and closing gives 122.
            if (pending == none)
                pending = '*';
            outer.push_back({ result, pending });
            m_formulaError = kFormulaOk;
            result = 0.0f;
            pending = '+';
        } else {
            ++p;
            // The character is skipped and the pending operator kept, so "A+xP" still gives A + P,
            // with the error set. Blanks end up here too, as does a '*' or '/' where an operand is
            // due.
            m_formulaError = kFormulaBadCharacter;
        }
    }
    // A parenthesis left open closes at the end of the text.
    while (!outer.empty())
        closeLevel();
    return result;
}

float CMethod::EvaluateBackFlushFormula()
{
    // The result is stored even when the formula has an error. Until the first call the default
    // time of 20 stands, although the default formula "P" gives 10.
    m_backFlushTime = EvaluateFormula(m_backFlushStr.c_str());
    return m_backFlushTime;
}

const char* CMethod::StateName(unsigned char state)
{
    switch (state) {
    case 0:
        return "Disabled";
    case 1:
        return "Low Sense";
    case 2:
        return "High Sense";
    default:
        return "UNKNOWN";
    }
}

CString CMethod::NonFiniteFields() const
{
    // These are all the float fields, under the labels and in the order ArchiveOut uses; a new
    // float field must be added here to be checked. A nan pressure and an infinite sample rate
    // give "Pressure, SampleRate".
    const std::pair<const char*, float> fields[] = { { "AnalysisTime", m_analysisTime }, { "InjectTime", m_injectTime },
        { "BackFlushTime", m_backFlushTime }, { "PumpTime", m_pumpTime }, { "Pressure", m_pressure },
        { "OvenSetTemp", m_ovenSetTemp }, { "ECDOvenSetTemp", m_ecdOvenSetTemp }, { "InjectVolume", m_injectVolume },
        { "SampleGrpRate", m_sampleGrpRate }, { "SampleRate", m_sampleRate }, { "DilutionFactor", m_dilutionFactor } };
    CString names;
    for (const auto& [name, value] : fields)
        if (!std::isfinite(value))
            names += (names.empty() ? "" : ", ") + CString(name);
    return names;
}

void CMethod::ArchiveOut(CQuelArchive& ar) const
{
    // ArchiveIn reads by position and tests only the labels "ECDOvenSetTemp" and "ECDState", so
    // the order of lines must stay the same in both methods.
    ar << "AnalysisTime" << m_analysisTime << "\r\n";
    ar << "InjectTime" << m_injectTime << "\r\n";
    ar << "BackFlushTime" << m_backFlushTime << "\r\n";
    ar << "PumpTime" << m_pumpTime << "\r\n";
    ar << "Pressure" << m_pressure << "\r\n";
    ar << "OvenSetTemp" << m_ovenSetTemp << "\r\n";
    ar << "ECDOvenSetTemp" << m_ecdOvenSetTemp << "\r\n";
    ar << "Gain" << m_gain << "\r\n";
    ar << "InjectMethod" << (m_injectMethod == kInjectLoop ? "Loop" : "Syringe") << "\r\n";
    ar << "InjectVolume" << m_injectVolume << "\r\n";
    ar << "SampleGrpRate" << m_sampleGrpRate << "\r\n";
    ar << "SampleRate" << m_sampleRate << "\r\n";
    ar << "DilutionFactor" << m_dilutionFactor << "\r\n";
    ar << "BackFlush" << m_backFlushStr << "\r\n";
    ar << "ECDState" << m_ecdState << "\r\n";
    ar << "PIDState" << m_pidState << "\r\n";
}

void CMethod::ArchiveIn(CQuelArchive& ar)
{
    CString label;
    CString word;
    m_refusedFields.clear();
    // A value that is not a finite number (nan, inf) is refused: the field
    // keeps the value it had, and is named in GetRefusedFields.
    auto finite = [this](const char* field, float& into) {
        return [this, field, &into](float value) {
            if (std::isfinite(value)) {
                into = value;
            } else {
                m_refusedFields += m_refusedFields.empty() ? "" : ", ";
                m_refusedFields += field;
            }
        };
    };
    auto read = [&](const char* field, float& into) {
        // The value is read into a copy, so a refused number never reaches the field.
        float value = into;
        ar >> label >> value >> "\r\n";
        finite(field, into)(value);
    };
    read("AnalysisTime", m_analysisTime);
    read("InjectTime", m_injectTime);
    read("BackFlushTime", m_backFlushTime);
    read("PumpTime", m_pumpTime);
    read("Pressure", m_pressure);
    read("OvenSetTemp", m_ovenSetTemp);
    // Older methods have no ECD oven temperature: the line begun here is then
    // the gain line.
    ar >> label;
    if (label == "ECDOvenSetTemp") {
        float value = m_ecdOvenSetTemp;
        ar >> value >> "\r\n";
        finite("ECDOvenSetTemp", m_ecdOvenSetTemp)(value);
        ar >> label;
    }
    // In either layout label already holds the gain line's label, so only the value is left to
    // read.
    ar >> m_gain >> "\r\n";
    ar >> label >> word >> "\r\n";
    // Any word other than "Loop" is taken as syringe injection.
    m_injectMethod = word == "Loop" ? kInjectLoop : kInjectSyringe;
    read("InjectVolume", m_injectVolume);
    read("SampleGrpRate", m_sampleGrpRate);
    read("SampleRate", m_sampleRate);
    read("DilutionFactor", m_dilutionFactor);
    ar >> label >> m_backFlushStr >> "\r\n";
    // Older methods end here, without the detector states.
    ar >> label;
    if (label == "ECDState") {
        ar >> m_ecdState >> "\r\n";
        ar >> label >> m_pidState >> "\r\n";
    }
}

void CMethod::Print(CPrinter& printer, unsigned char which) const
{
    printer.PrintBoldLine(0, "METHOD:\n");
    printer.PrintLine(5, "Analysis Time\t%-6.1f S\n", static_cast<double>(m_analysisTime));
    printer.PrintLine(5, "PumpTime     \t%-6.1f S\n", static_cast<double>(m_pumpTime));
    printer.PrintLine(5, "Back Flush   \t%-6.1f S\n", static_cast<double>(m_backFlushTime));
    printer.PrintLine(5, "Temperature  \t%-6.1f C\n", static_cast<double>(m_ovenSetTemp));
    printer.PrintLine(5, "Pressure     \t%-6.1f psi\n", static_cast<double>(m_pressure));
    if (m_injectMethod == kInjectSyringe)
        printer.PrintLine(5, "Inject       \tSyringe, %-6.1f uL\n", static_cast<double>(m_injectVolume));
    else
        printer.PrintLine(5, "Inject       \tLoop,  %-6.1f Sec\n", static_cast<double>(m_injectTime));
    if (which == 2 || which == 3)
        printer.PrintLine(5, "ECD State    \t%s\n", StateName(m_ecdState));
    if (which == 1 || which == 3)
        printer.PrintLine(5, "PID State    \t%s\n", StateName(m_pidState));
    printer.BlankLines(0.5f);
}
