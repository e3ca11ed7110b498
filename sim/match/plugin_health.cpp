/*
 * Compares the process-wide allocator and INI counts, and the lists of calls that were not served,
 * against a baseline taken at load. Each problem is kept as a line of text, and Described joins
 * them. Note_Load must run before Check, or every block the load keeps is counted as left behind.
 */
#include "sim/match/plugin_health.h"

#include "standin/allocator.h"
#include "standin/command_table_model.h"
#include "standin/ini.h"

namespace sim {

void PluginHealth::Note_Load() {
    blocks_at_load_ = standin::Allocator_Counts().Live;
}

void PluginHealth::Check(const standin::World& world) {
    const standin::AllocatorCounts blocks = standin::Allocator_Counts();
    // Only growth past the count taken at load counts as blocks not given back.
    if (blocks.Live > blocks_at_load_)
        problems_.push_back(std::to_string(blocks.Live - blocks_at_load_) +
                            " blocks of the server's allocator not given back");
    // Unknown frees and double frees are added together into one problem.
    if (blocks.Unknown_Frees || blocks.Double_Frees)
        problems_.push_back(std::to_string(blocks.Unknown_Frees + blocks.Double_Frees) +
                            " blocks given back that were not live");
    if (standin::Ini_Counts().Live)
        problems_.push_back(std::to_string(standin::Ini_Counts().Live) +
                            " INI objects not released");
    if (standin::Ini_Counts().Bad_Handle_Calls)
        problems_.push_back("INI calls on a released or null handle");
    // Only the first unexpected call is named, however many there were.
    if (!world.Unexpected_Calls.empty())
        problems_.push_back(
            "a call of slot " + std::to_string(world.Unexpected_Calls.front().Slot) + " of a " +
            world.Unexpected_Calls.front().Where + ", which the stand-in does not serve");
    if (!standin::Trap_Calls().empty())
        problems_.push_back("a call of the command at offset " +
                            std::to_string(standin::Trap_Calls().front()) +
                            ", which the stand-in does not serve");
}

Event PluginHealth::Described() const {
    std::string text = "plugin health: ";
    if (problems_.empty())
        text += "every block and INI object given back; no call outside what the server serves";
    // The first problem is prefixed with "PROBLEM: " and the rest are joined with "; ", so two
    // problems read "PROBLEM: a; b".
    for (size_t i = 0; i < problems_.size(); ++i)
        text += (i ? "; " : "PROBLEM: ") + problems_[i];
    return {"health",
            -1,
            text,
            {Flag_Field("ok", problems_.empty()), Texts_Field("problems", problems_)}};
}

} // namespace sim
