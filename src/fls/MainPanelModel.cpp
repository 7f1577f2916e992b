/*
 * Keeps what the Main panel shows and turns its states into label texts. Each setter stores the
 * new value first and then, if an observer is set, hands it the stored value, so the observer
 * always reads what the model now holds. Without an observer, changes are only stored. The free
 * functions build the integrity, type and rules texts that callers pass to SetFact.
 */
#include "fls/MainPanelModel.h"

#include <utility>

const char* IntegrityText(Integrity state) {
    switch (state) {
        case Integrity::NotApplicable:
            return kNotApplicable;
        case Integrity::Processing:
            return "Processing...";
        case Integrity::SeemsOk:
            return "seems OK";
        case Integrity::Error:
            return "Error!";
    }
    // Reached only by a value outside the four enumerators, which then reads as "n/a".
    return kNotApplicable;
}

// For example, 3 gives "type 3, local mode, relative file paths", while 0 or 5 give an empty
// string.
std::string FlsTypeLabel(int flsType) {
    const std::string digit = std::to_string(flsType);
    switch (flsType) {
        case 1:
            return "old type " + digit + ", web mode, URLs";
        case 2:
            return "type " + digit + ", local mode, absolute file paths";
        case 3:
            return "type " + digit + ", local mode, relative file paths";
        case 4:
            return "new type " + digit + ", web mode, URLs";
        default:
            return {};
    }
}

std::string WalkChoicesText(const ListSettings& settings) {
    std::string text;
    for (const std::string& rule : settings.ExcludeRules())
        text += (text.empty() ? "" : "  ") + rule;
    if (settings.IncludesHidden())
        text += text.empty() ? "none (hidden files included)" : "  (hidden files included)";
    return text;
}

MainPanelModel::MainPanelModel() {
    m_facts.fill(kNotApplicable);
    // Size starts as " n/a", with its leading blank, and Rules starts empty, unlike every other
    // fact.
    m_facts[Index(MainFact::Size)] = kNotApplicableCount;
    m_facts[Index(MainFact::Rules)].clear();
}

void MainPanelModel::SetFact(MainFact fact, std::string text) {
    m_facts[Index(fact)] = std::move(text);
    // The text was moved into the array, so the observer gets the stored copy, not the emptied
    // argument.
    if (m_observer != nullptr)
        m_observer->OnFactChanged(fact, m_facts[Index(fact)]);
}

void MainPanelModel::AppendToFact(MainFact fact, const std::string& note) {
    // Goes through SetFact so the observer hears of the note. Counts such as RowCount are left as
    // they are.
    SetFact(fact, Fact(fact) + note);
}

void MainPanelModel::SetIntegrity(Integrity state) {
    m_integrity = state;
    if (m_observer != nullptr)
        m_observer->OnIntegrityChanged(state);
}

void MainPanelModel::SetStatus(std::string text) {
    m_status = std::move(text);
    if (m_observer != nullptr)
        m_observer->OnStatusChanged(m_status);
}

void MainPanelModel::SetDescription(std::string text) {
    m_description = std::move(text);
    if (m_observer != nullptr)
        m_observer->OnDescriptionChanged(m_description);
}

void MainPanelModel::SetControlsEnabled(bool enabled) {
    m_controlsEnabled = enabled;
    if (m_observer != nullptr)
        m_observer->OnMainControlsEnabled(enabled);
}
