#pragma once
// CMethod: the instrument's acquisition method for one column and detector:
// run times, injection, temperatures, pressure, detector gain and power
// states, sampling rates, and the back-flush formula that gives the
// back-flush time from other times.
//
// Back-flush formula: numbers, the variables A (analysis time), I (inject
// time) and P (pump time), + - * / and parentheses, without blanks. There is
// no precedence: operators apply strictly left to right, so "A-P*2" is
// (A - P) x 2. A parenthesis right after an operand multiplies ("2(A+I)").

#include "quelio/CString.h"

#include <cstdint>

class CPrinter;
class CQuelArchive;

using INJMTH = int32_t;
constexpr INJMTH kInjectLoop = 0;
constexpr INJMTH kInjectSyringe = 1;

using FORMULAERROR = int32_t;
constexpr FORMULAERROR kFormulaOk = 0;
constexpr FORMULAERROR kFormulaBadCharacter = 1; // unknown variable or character
constexpr FORMULAERROR kFormulaDivideByZero = 2;

class CMethod
{
public:
    CMethod() = default;
    CMethod(const CMethod&) = default;
    CMethod& operator=(const CMethod&) = default;

    // Gain and inject volume are not compared; the formula is compared as text.
    bool operator==(const CMethod& other) const;
    bool operator!=(const CMethod& other) const { return !(*this == other); }

    void SetMethod(float analysisTime, float injectTime, float backFlushTime, float pumpTime, float pressure,
        float ovenSetTemp, float ecdOvenSetTemp, unsigned char gain, INJMTH injectMethod, float injectVolume,
        float sampleGrpRate, float sampleRate, float dilutionFactor, const CString& backFlushStr,
        unsigned char ecdState, unsigned char pidState);
    // The same values, in the same order; null pointers are skipped.
    void GetMethod(float* analysisTime, float* injectTime, float* backFlushTime, float* pumpTime, float* pressure,
        float* ovenSetTemp, float* ecdOvenSetTemp, unsigned char* gain, INJMTH* injectMethod, float* injectVolume,
        float* sampleGrpRate, float* sampleRate, float* dilutionFactor, CString* backFlushStr, unsigned char* ecdState,
        unsigned char* pidState) const;

    float GetAnalysisTime() const { return m_analysisTime; }
    float GetInjectTime() const { return m_injectTime; }
    float GetBackFlushTime() const { return m_backFlushTime; }
    float GetPumpTime() const { return m_pumpTime; }
    float GetPressure() const { return m_pressure; }
    float GetOvenSetTemp() const { return m_ovenSetTemp; }
    float GetECDOvenSetTemp() const { return m_ecdOvenSetTemp; }
    float GetGain() const { return m_gain; }
    INJMTH GetInjectMethod() const { return m_injectMethod; }
    float GetInjectVolume() const { return m_injectVolume; }
    float GetSampleGrpRate() const { return m_sampleGrpRate; }
    float GetSampleRate() const { return m_sampleRate; }
    float GetDilutionFactor() const { return m_dilutionFactor; }
    const CString& GetBackFlushStr() const { return m_backFlushStr; }
    unsigned char GetECDState() const { return m_ecdState; }
    unsigned char GetPIDState() const { return m_pidState; }
    FORMULAERROR GetFormulaError() const { return m_formulaError; }

    void SetAnalysisTime(float value) { m_analysisTime = value; }
    void SetInjectTime(float value) { m_injectTime = value; }
    void SetBackFlushTime(float value) { m_backFlushTime = value; }
    void SetPumpTime(float value) { m_pumpTime = value; }
    void SetPressure(float value) { m_pressure = value; }
    void SetOvenSetTemp(float value) { m_ovenSetTemp = value; }
    void SetECDOvenSetTemp(float value) { m_ecdOvenSetTemp = value; }
    void SetGain(unsigned char value) { m_gain = value; }
    void SetInjectMethod(INJMTH value) { m_injectMethod = value; }
    void SetInjectVolume(float value) { m_injectVolume = value; }
    void SetSampleGrpRate(float value) { m_sampleGrpRate = value; }
    void SetSampleRate(float value) { m_sampleRate = value; }
    void SetDilutionFactor(float value) { m_dilutionFactor = value; }
    void SetBackFlushStr(const CString& value) { m_backFlushStr = value; }
    void SetECDState(unsigned char value) { m_ecdState = value; }
    void SetPIDState(unsigned char value) { m_pidState = value; }
    void SetFormulaError(FORMULAERROR value) { m_formulaError = value; }

    // The value of a formula over this method's times; sets the formula error.
    float EvaluateFormula(const char* text);
    // Evaluates the stored formula and stores the result as the back-flush time.
    float EvaluateBackFlushFormula();

    // The name of a detector power state: "Disabled", "Low Sense", "High
    // Sense", and "UNKNOWN" for 3 and for values without a name.
    static const char* StateName(unsigned char state);

    void ArchiveOut(CQuelArchive& ar) const;
    // Also reads the older layouts without the ECD oven temperature line and
    // without the two state lines; what is absent keeps its value.
    void ArchiveIn(CQuelArchive& ar);

    // The "METHOD:" report piece. which: 1 prints the PID state, 2 the ECD
    // state, 3 both, anything else neither.
    void Print(CPrinter& printer, unsigned char which) const;

    // The fields the last ArchiveIn refused (not finite numbers; they kept
    // their values), comma-separated; empty when none.
    const CString& GetRefusedFields() const { return m_refusedFields; }
    // The fields that hold no finite number now (never sent), comma-separated.
    CString NonFiniteFields() const;

protected:
    CString m_refusedFields; // by the last ArchiveIn
    float m_analysisTime = 60.0f; // s
    float m_injectTime = 1.0f; // s, loop injection
    float m_backFlushTime = 20.0f; // s
    float m_pumpTime = 10.0f; // s
    float m_pressure = 10.0f; // psi
    float m_ovenSetTemp = 50.0f; // degrees C
    float m_ecdOvenSetTemp = 50.0f; // degrees C
    unsigned char m_gain = 4;
    INJMTH m_injectMethod = kInjectLoop;
    float m_injectVolume = 10.0f; // microlitres, syringe injection
    float m_sampleGrpRate = 4.0f;
    float m_sampleRate = 60.0f;
    float m_dilutionFactor = 1.0f;
    CString m_backFlushStr = "P";
    unsigned char m_ecdState = 2; // 0 disabled, 1 low sense, 2 high sense, 3 unknown
    unsigned char m_pidState = 2; // same names
    FORMULAERROR m_formulaError = kFormulaOk; // result of the last evaluation
};
