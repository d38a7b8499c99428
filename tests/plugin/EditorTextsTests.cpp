/*
 * Pins every user-visible editor string in Spanish and English: captions, mode descriptions,
 * routing lines, scope legends, readouts, status messages, applied-delay lines and workflow hints.
 * A table pairs each label with a function of the Spanish flag, and one loop checks every row in
 * both languages. A second test checks that accented letters, the middle dot and the ellipsis each
 * count as one code point, not as several bytes.
 */
#include "EditorTexts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace EditorTexts;

namespace
{

// The expected literals are UTF-8 bytes in the source; decoding them with fromUTF8 lets them
// compare as code points against the texts under test.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

} // namespace

TEST (EditorTexts, everyTextReadsAsTheSystemsOwnInBothLanguages)
{
    // The function takes the Spanish flag, so one row covers both languages and keeps the two
    // expectations side by side.
    struct Row { const char* what; std::function<juce::String (bool spanish)> text; const char* spanish; const char* english; };
    // The version string passed here is what the version line shows after its v.
    const auto s = [] (bool spanish) { return staticTexts (spanish, "0.4.13"); };
    // Named flags for the mode argument: true selects the dialogue texts and false the music
    // texts.
    const auto dialogue = true, music = false;

    // Several rows pin rules rather than words. appliedLine shows only the applied value when the
    // trim is zero and otherwise spells out measured plus trim, so 1.234 and -0.5 give +0.73. The
    // long form stays even when the trim cancels the measurement to +0.00, so the choice follows
    // the trim and not the sum. A value of -0.004 still reads -0.00, polarityReadoutValue (false)
    // reads norm., and the analysing status is the same in both modes.
    const Row rows[] = {
        { "edition", [&] (bool sp) { return s (sp).edition; }, "Tessary", "Tessary" },
        { "language caption", [&] (bool sp) { return s (sp).languageCaption; }, "IDIOMA", "LANGUAGE" },
        { "version", [&] (bool sp) { return s (sp).version; }, "v0.4.13  ·  por Dornell", "v0.4.13  ·  by Dornell" },
        { "analysis heading", [&] (bool sp) { return s (sp).analysisSection; }, "ANÁLISIS", "ANALYSIS" },
        { "unprocessed title", [&] (bool sp) { return s (sp).unprocessedTitle; }, "SIN PROCESAR", "UNPROCESSED" },
        { "processed title", [&] (bool sp) { return s (sp).processedTitle; }, "PROCESADO", "PROCESSED" },
        { "controls heading", [&] (bool sp) { return s (sp).controlsSection; }, "CONTROLES", "CONTROLS" },
        { "mode caption", [&] (bool sp) { return s (sp).modeCaption; }, "MODO", "MODE" },
        { "delay meter caption", [&] (bool sp) { return s (sp).measuredDelayCaption; }, "RETARDO MEDIDO", "MEASURED DELAY" },
        { "correlation caption", [&] (bool sp) { return s (sp).correlationCaption; }, "CORR", "CORR" },
        { "trim caption", [&] (bool sp) { return s (sp).trimCaption; }, "AJUSTE MANUAL", "MANUAL TRIM" },
        { "polarity caption", [&] (bool sp) { return s (sp).polarityCaption; }, "POLARIDAD", "POLARITY" },
        { "polarity item 1", [&] (bool sp) { return s (sp).polarityItems[0]; }, "Automática", "Automatic" },
        { "polarity item 2", [&] (bool sp) { return s (sp).polarityItems[1]; }, "Normal (forzada)", "Normal (forced)" },
        { "polarity item 3", [&] (bool sp) { return s (sp).polarityItems[2]; }, "Invertida (forzada)", "Inverted (forced)" },
        { "mode item 1", [&] (bool sp) { return s (sp).modeItems[0]; }, "Diálogo - micrófonos en movimiento", "Dialogue - moving microphones" },
        { "mode item 2", [&] (bool sp) { return s (sp).modeItems[1]; }, "Música - micrófonos estáticos", "Music - static microphones" },

        { "mode description, dialogue", [&] (bool sp) { return modeDescription (sp, dialogue); },
          "Alineación dinámica de tiempo y fase espectral para micrófonos en movimiento",
          "Dynamic timing and spectral phase alignment for moving microphones" },
        { "mode description, music", [&] (bool sp) { return modeDescription (sp, music); },
          "Tiempo, polaridad y fase espectral fijos para micrófonos estáticos",
          "Fixed timing, polarity and spectral phase for static microphones" },
        { "routing, dialogue", [&] (bool sp) { return routingLine (sp, dialogue); },
          "OBJETIVO: lav mono seleccionado    ENTRADA CLAVE: Boom de referencia",
          "TARGET: selected mono lav    KEY INPUT: Boom Reference" },
        { "routing, music", [&] (bool sp) { return routingLine (sp, music); },
          "OBJETIVO: micrófono mono seleccionado    ENTRADA CLAVE: Micrófono de referencia",
          "TARGET: selected mono mic    KEY INPUT: Reference Mic" },
        { "reference legend, dialogue", [&] (bool sp) { return scopeLegends (sp, dialogue).reference; }, "BOOM", "BOOM" },
        { "target legend, dialogue", [&] (bool sp) { return scopeLegends (sp, dialogue).target; }, "LAV", "LAV" },
        { "reference legend, music", [&] (bool sp) { return scopeLegends (sp, music).reference; }, "REF", "REF" },
        { "target legend, music", [&] (bool sp) { return scopeLegends (sp, music).target; }, "OBJ", "TGT" },
        { "delay readout", [&] (bool sp) { return readout (readoutNames (sp).delay, "--"); }, "RETARDO  --", "DELAY  --" },
        { "polarity readout", [&] (bool sp) { return readout (readoutNames (sp).polarity, polarityReadoutValue (false)); },
          "POLARIDAD  norm.", "POLARITY  norm." },
        { "confidence readout", [&] (bool sp) { return readout (readoutNames (sp).confidence, "0.35"); },
          "CONFIANZA  0.35", "CONFIDENCE  0.35" },

        { "inputs missing, dialogue", [&] (bool sp) { return statusMessage (StatusMessage::inputsMissing, sp, dialogue); },
          "Esperando lav mono y sidechain del boom de referencia", "Waiting for mono lav and Boom Reference sidechain" },
        { "inputs missing, music", [&] (bool sp) { return statusMessage (StatusMessage::inputsMissing, sp, music); },
          "Esperando micrófono objetivo y sidechain de referencia", "Waiting for target mic and Reference Mic sidechain" },
        { "waiting, dialogue", [&] (bool sp) { return statusMessage (StatusMessage::waitingForAudio, sp, dialogue); },
          "Esperando audio de diálogo", "Waiting for dialogue audio" },
        { "waiting, music", [&] (bool sp) { return statusMessage (StatusMessage::waitingForAudio, sp, music); },
          "Esperando audio musical", "Waiting for music audio" },
        { "silent, dialogue", [&] (bool sp) { return statusMessage (StatusMessage::keyInputSilent, sp, dialogue); },
          "ERROR: La entrada clave no tiene señal del boom de referencia", "ERROR: Key Input has no Boom Reference signal" },
        { "silent, music", [&] (bool sp) { return statusMessage (StatusMessage::keyInputSilent, sp, music); },
          "ERROR: La entrada clave no tiene señal del micrófono de referencia", "ERROR: Key Input has no Reference Mic signal" },
        { "matches, dialogue", [&] (bool sp) { return statusMessage (StatusMessage::keyInputMatchesTarget, sp, dialogue); },
          "ERROR: La entrada clave coincide con el lav objetivo", "ERROR: Key Input matches the Lav target" },
        { "matches, music", [&] (bool sp) { return statusMessage (StatusMessage::keyInputMatchesTarget, sp, music); },
          "ERROR: La entrada clave coincide con el micrófono objetivo", "ERROR: Key Input matches the target microphone" },
        { "no match, dialogue", [&] (bool sp) { return statusMessage (StatusMessage::noReliableMatch, sp, dialogue); },
          "ADVERTENCIA: Boom recibido, pero sin coincidencia fiable de diálogo",
          "WARNING: Boom received, but no reliable dialogue match" },
        { "no match, music", [&] (bool sp) { return statusMessage (StatusMessage::noReliableMatch, sp, music); },
          "ADVERTENCIA: Referencia recibida, pero sin coincidencia estática fiable",
          "WARNING: Reference received, but no reliable static match" },
        { "analysing, dialogue", [&] (bool sp) { return statusMessage (StatusMessage::analysing, sp, dialogue); },
          "Analizando referencia", "Analyzing reference" },
        { "analysing, music", [&] (bool sp) { return statusMessage (StatusMessage::analysing, sp, music); },
          "Analizando referencia", "Analyzing reference" },

        { "applied, short", [&] (bool sp) { return appliedLine (sp, 1.234, 0.0, AppliedPolarity::automaticNormal); },
          "Aplicado: +1.23 ms    Polaridad: normal", "Applied: +1.23 ms    Polarity: normal" },
        { "applied, long", [&] (bool sp) { return appliedLine (sp, 1.234, -0.5, AppliedPolarity::automaticNormal); },
          "Aplicado: +0.73 ms (medido +1.23 ms + ajuste -0.50 ms)    Polaridad: normal",
          "Applied: +0.73 ms (measured +1.23 ms + trim -0.50 ms)    Polarity: normal" },
        { "applied, measured inverted", [&] (bool sp) { return appliedLine (sp, -1.25, 0.0, AppliedPolarity::automaticInverted); },
          "Aplicado: -1.25 ms    Polaridad: invertida", "Applied: -1.25 ms    Polarity: inverted" },
        { "applied, forced normal", [&] (bool sp) { return appliedLine (sp, 0.0, 0.0, AppliedPolarity::forcedNormal); },
          "Aplicado: +0.00 ms    Polaridad: normal (forzada)", "Applied: +0.00 ms    Polarity: normal (forced)" },
        { "applied, forced inverted", [&] (bool sp) { return appliedLine (sp, -0.004, 0.0, AppliedPolarity::forcedInverted); },
          "Aplicado: -0.00 ms    Polaridad: invertida (forzada)", "Applied: -0.00 ms    Polarity: inverted (forced)" },
        { "applied, trims cancelling to zero", [&] (bool sp) { return appliedLine (sp, 0.5, -0.5, AppliedPolarity::automaticNormal); },
          "Aplicado: +0.00 ms (medido +0.50 ms + ajuste -0.50 ms)    Polaridad: normal",
          "Applied: +0.00 ms (measured +0.50 ms + trim -0.50 ms)    Polarity: normal" },

        { "hint, rendering", [&] (bool sp) { return workflowHint (WorkflowHint::rendering, sp); },
          "Procesando la selección… al terminar, ajusta el gráfico y vuelve a Render.",
          "Rendering the selection… then trim on the graph and Render again." },
        { "hint, review", [&] (bool sp) { return workflowHint (WorkflowHint::review, sp); },
          "Arriba: original, sin alinear. Abajo: la misma onda, solo corrida (retardo medido + ajuste). Luego Render otra vez.",
          "Top: original, not aligned. Bottom: the same wave, only shifted (measured delay + trim). Then Render again." },
        { "hint, start", [&] (bool sp) { return workflowHint (WorkflowHint::start, sp); },
          "1) Render llena el gráfico   2) Ajusta aquí   3) Render otra vez escribe",
          "1) Render fills the graph   2) Trim here   3) Render again writes" },
    };

    // Each row is evaluated once per language, and the row's label and the language go into any
    // failure message.
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.text (true), utf8 (row.spanish)) << row.what << " (Spanish)";
        EXPECT_EQ (row.text (false), utf8 (row.english)) << row.what << " (English)";
    }
}

TEST (EditorTexts, nonAsciiCharactersAreSingleCodePoints)
{
    // v0.4.13 fills indices 0 to 6 and two blanks follow, so the middle dot sits at index 9 only
    // if it is a single character.
    EXPECT_EQ (staticTexts (true, "0.4.13").version.indexOfChar (0x00B7), 9); // v0.4.13 + two blanks
    // A length of eight means the accented A counts as one code point.
    EXPECT_EQ (staticTexts (true, "0.4.13").analysisSection.length(), 8);     // "ANÁLISIS"
    // "Rendering the selection" is 23 characters, so the ellipsis starts at index 23.
    EXPECT_EQ (workflowHint (WorkflowHint::rendering, false).indexOfChar (0x2026), 23);
    // A space at index 24 shows the ellipsis is one character and not three dots.
    EXPECT_EQ (workflowHint (WorkflowHint::rendering, false)[24], ' ');
}
