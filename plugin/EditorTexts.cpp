/*
 * Builds every text the window shows as a juce::String, choosing between a Spanish and an English
 * literal by the `spanish` flag and, for several texts, also by the alignment mode (`dialogue` for
 * moving microphones, otherwise music with static ones). Every translated literal goes through
 * utf8, so accented letters and symbols survive the conversion. The functions keep no state and
 * can be called in any order; each call allocates fresh strings. Callers pass in the flags and
 * enum values, and MeasurementDisplay chooses those values.
 */
#include "EditorTexts.h"

#include "DisplayText.h"

#include <cmath>

namespace EditorTexts
{

namespace
{

// Decoding as UTF-8 keeps non-ASCII characters such as accented letters, the middle dot and the
// ellipsis intact. The plain const char* conversion of juce::String expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The literal is chosen before decoding, so each call converts only one of the two strings.
juce::String pick (bool spanish, const char* spanishText, const char* englishText)
{
    return utf8 (spanish ? spanishText : englishText);
}

} // namespace

StaticTexts staticTexts (bool spanish, const juce::String& versionNumber)
{
    StaticTexts t;
    // Assigned directly rather than through pick, because the same ASCII text serves both
    // languages. The correlation caption below works the same way.
    t.edition = "Tessary";
    t.languageCaption = pick (spanish, "IDIOMA", "LANGUAGE");
    // The version number is put between a "v" and a translated credit. For example, "0.4.13" gives
    // "v0.4.13", then two blanks, a middle dot and the credit in the chosen language.
    t.version = "v" + versionNumber + pick (spanish, "  ·  por Dornell", "  ·  by Dornell");
    t.analysisSection = pick (spanish, "ANÁLISIS", "ANALYSIS");
    t.unprocessedTitle = pick (spanish, "SIN PROCESAR", "UNPROCESSED");
    t.processedTitle = pick (spanish, "PROCESADO", "PROCESSED");
    t.controlsSection = pick (spanish, "CONTROLES", "CONTROLS");
    t.modeCaption = pick (spanish, "MODO", "MODE");
    t.measuredDelayCaption = pick (spanish, "RETARDO MEDIDO", "MEASURED DELAY");
    t.correlationCaption = "CORR";
    t.trimCaption = pick (spanish, "AJUSTE MANUAL", "MANUAL TRIM");
    t.polarityCaption = pick (spanish, "POLARIDAD", "POLARITY");
    // The order must stay automatic, forced normal, forced inverted, as documented on the array.
    // The items are shown as the polarity choices, so reordering them would relabel each choice.
    t.polarityItems = { pick (spanish, "Automática", "Automatic"),
                        pick (spanish, "Normal (forzada)", "Normal (forced)"),
                        pick (spanish, "Invertida (forzada)", "Inverted (forced)") };
    // The order is dialogue first, then music, matching the order documented on modeItems.
    t.modeItems = { pick (spanish, "Diálogo - micrófonos en movimiento", "Dialogue - moving microphones"),
                    pick (spanish, "Música - micrófonos estáticos", "Music - static microphones") };
    return t;
}

juce::String modeDescription (bool spanish, bool dialogue)
{
    if (dialogue)
        return pick (spanish, "Alineación dinámica de tiempo y fase espectral para micrófonos en movimiento",
                     "Dynamic timing and spectral phase alignment for moving microphones");

    return pick (spanish, "Tiempo, polaridad y fase espectral fijos para micrófonos estáticos",
                 "Fixed timing, polarity and spectral phase for static microphones");
}

juce::String routingLine (bool spanish, bool dialogue)
{
    if (dialogue)
        return pick (spanish, "OBJETIVO: lav mono seleccionado    ENTRADA CLAVE: Boom de referencia",
                     "TARGET: selected mono lav    KEY INPUT: Boom Reference");

    return pick (spanish, "OBJETIVO: micrófono mono seleccionado    ENTRADA CLAVE: Micrófono de referencia",
                 "TARGET: selected mono mic    KEY INPUT: Reference Mic");
}

// In dialogue mode both legends are the same in either language. In music mode only the target
// legend is translated.
ScopeLegends scopeLegends (bool spanish, bool dialogue)
{
    if (dialogue)
        return { "BOOM", "LAV" };

    return { "REF", pick (spanish, "OBJ", "TGT") };
}

// Brace initialisation fills the members by position, so the three names must stay in the order
// delay, polarity, confidence.
ReadoutNames readoutNames (bool spanish)
{
    return { pick (spanish, "RETARDO", "DELAY"), pick (spanish, "POLARIDAD", "POLARITY"),
             pick (spanish, "CONFIANZA", "CONFIDENCE") };
}

juce::String readout (const juce::String& name, const juce::String& value)
{
    // For example, "DELAY" and "+1.23 ms" give "DELAY  +1.23 ms", with two blanks between them.
    return name + "  " + value;
}

juce::String polarityReadoutValue (bool inverted)
{
    // Both abbreviations are the same in either language, so no language flag is needed.
    return inverted ? "inv." : "norm.";
}

juce::String statusMessage (StatusMessage message, bool spanish, bool dialogue)
{
    // Every case except analysing words the message for the mode, naming the boom and lav in
    // dialogue mode and the reference and target microphones in music mode.
    switch (message)
    {
        case StatusMessage::inputsMissing:
            return dialogue ? pick (spanish, "Esperando lav mono y sidechain del boom de referencia",
                                    "Waiting for mono lav and Boom Reference sidechain")
                            : pick (spanish, "Esperando micrófono objetivo y sidechain de referencia",
                                    "Waiting for target mic and Reference Mic sidechain");
        case StatusMessage::waitingForAudio:
            return dialogue ? pick (spanish, "Esperando audio de diálogo", "Waiting for dialogue audio")
                            : pick (spanish, "Esperando audio musical", "Waiting for music audio");
        case StatusMessage::keyInputSilent:
            return dialogue ? pick (spanish, "ERROR: La entrada clave no tiene señal del boom de referencia",
                                    "ERROR: Key Input has no Boom Reference signal")
                            : pick (spanish, "ERROR: La entrada clave no tiene señal del micrófono de referencia",
                                    "ERROR: Key Input has no Reference Mic signal");
        case StatusMessage::keyInputMatchesTarget:
            return dialogue ? pick (spanish, "ERROR: La entrada clave coincide con el lav objetivo",
                                    "ERROR: Key Input matches the Lav target")
                            : pick (spanish, "ERROR: La entrada clave coincide con el micrófono objetivo",
                                    "ERROR: Key Input matches the target microphone");
        case StatusMessage::noReliableMatch:
            return dialogue ? pick (spanish, "ADVERTENCIA: Boom recibido, pero sin coincidencia fiable de diálogo",
                                    "WARNING: Boom received, but no reliable dialogue match")
                            : pick (spanish, "ADVERTENCIA: Referencia recibida, pero sin coincidencia estática fiable",
                                    "WARNING: Reference received, but no reliable static match");
        case StatusMessage::analysing:
            return pick (spanish, "Analizando referencia", "Analyzing reference");
    }

    // Reached only for a value outside the enumerators, such as one cast from an int. It yields an
    // empty status line.
    return {};
}

// The first figure is the total shift actually applied, which is the measured delay plus the trim.
juce::String appliedLine (bool spanish, double measuredMs, double trimMs, AppliedPolarity polarity)
{
    using DisplayText::signedMilliseconds;

    // For example, measuredMs 1.2 and trimMs 0.3 give "Applied: " followed by 1.5 ms as written by
    // signedMilliseconds.
    auto text = pick (spanish, "Aplicado: ", "Applied: ") + signedMilliseconds (measuredMs + trimMs);

    // The 0.001 ms threshold keeps a trim that is only floating-point residue from adding the
    // breakdown. A trim of 0.0005 shows the total alone, while a trim of 0.3 appends "(measured
    // 1.2 ... + trim 0.3 ...)".
    if (std::abs (trimMs) > 0.001)
        text += pick (spanish, " (medido ", " (measured ") + signedMilliseconds (measuredMs)
              + pick (spanish, " + ajuste ", " + trim ") + signedMilliseconds (trimMs) + ")";

    text += pick (spanish, "    Polaridad: ", "    Polarity: ");

    switch (polarity)
    {
        case AppliedPolarity::forcedNormal:      return text + pick (spanish, "normal (forzada)", "normal (forced)");
        case AppliedPolarity::forcedInverted:    return text + pick (spanish, "invertida (forzada)", "inverted (forced)");
        // "normal" is the same word in both languages, so no pick is needed.
        case AppliedPolarity::automaticNormal:   return text + "normal";
        case AppliedPolarity::automaticInverted: return text + pick (spanish, "invertida", "inverted");
    }

    // Reached only for an out-of-range value. The line then ends after the polarity caption, with
    // no word.
    return text;
}

juce::String workflowHint (WorkflowHint hint, bool spanish)
{
    switch (hint)
    {
        case WorkflowHint::rendering:
            return pick (spanish, "Procesando la selección… al terminar, ajusta el gráfico y vuelve a Render.",
                         "Rendering the selection… then trim on the graph and Render again.");
        case WorkflowHint::review:
            return pick (spanish,
                         "Arriba: original, sin alinear. Abajo: la misma onda, solo corrida (retardo medido + ajuste). Luego Render otra vez.",
                         "Top: original, not aligned. Bottom: the same wave, only shifted (measured delay + trim). Then Render again.");
        case WorkflowHint::start:
            return pick (spanish, "1) Render llena el gráfico   2) Ajusta aquí   3) Render otra vez escribe",
                         "1) Render fills the graph   2) Trim here   3) Render again writes");
    }

    // Reached only for an out-of-range hint, which gives an empty hint.
    return {};
}

} // namespace EditorTexts
