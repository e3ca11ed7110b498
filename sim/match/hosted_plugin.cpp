/*
 * Steps the plugin through Load, Describe, Start, Object_Created for each new object, Stop and
 * Unload, in that order, with Abandon for cleanup after a failure. loaded_ and described_ record
 * how far it got, so Abandon calls Plugin_Unload only after Describe and frees the library only
 * after a successful Load. Each step reports what the plugin produced through the sink.
 */
#include "sim/match/hosted_plugin.h"

#include "standin/command_table_model.h"
#include "standin/message_boxes.h"

namespace sim {

bool HostedPlugin::Load(standin::World& world, std::string& error) {
    // On failure loaded_ stays false and world_ stays unset, so a later Abandon does nothing.
    if (!source_.Load(error))
        return false;
    loaded_ = true;
    world_ = &world;
    world.Use_Script_Library(source_.Exports().Create_Script);
    return true;
}

void HostedPlugin::Describe(const std::string& section) {
    const harness::PluginExports& x = source_.Exports();
    standin::HostVersionRecord version_record;
    standin::HostPluginRecord plugin_record;
    // The settings are filled before Plugin_Load receives their record. File logging of everything
    // under HostLog::Prefix lets log_ find the plugin's log files.
    host_settings_.Set_File_Log_All(true);
    host_settings_.Set_Log_File_Prefix(HostLog::Prefix);
    host_context_.Set_Section_Name(section);

    x.Check_Version(0, version_record.Record());
    x.Plugin_Load(bhs_.Module(), host_settings_.Record(), host_context_.Record(), 0,
                  plugin_record.Record());
    described_ = true;
    const std::string title = plugin_record.Title().Text;
    const std::string version = plugin_record.Version().Text;
    const std::string interface = version_record.Version().Text;
    report_({"plugin",
             -1,
             title + " " + version + ", from " + source_.Description(),
             {Text_Field("title", title), Text_Field("version", version),
              Text_Field("host_interface", interface), Text_Field("from", source_.Description())}});
}

bool HostedPlugin::Start(std::string& error) {
    const harness::PluginExports& x = source_.Exports();
    x.Set_Request_Destroy_Func(&standin::Request_Destroy);
    ScriptCommands commands{&standin::Command_Table_Instance()};
    const bool accepted = x.Set_Script_Commands(&commands);
    // Message boxes and log lines are reported before the refusal is checked, so they appear even
    // when Start fails.
    for (const standin::MessageBoxCall& box : standin::Message_Boxes())
        report_({"message_box",
                 -1,
                 "message box \"" + box.Caption + "\": " + box.Text,
                 {Text_Field("caption", box.Caption), Text_Field("message", box.Text)}});
    log_.Report_New_Lines(report_);
    if (!accepted) {
        error = "the plugin refused the server's command table";
        return false;
    }
    report_({"started",
             -1,
             bhs_.Hook_Count() ? "plugin started; it watches every new object"
                               : "plugin started, but it registered no object-create hook: "
                                 "no charge will be judged",
             {Number_Field("hooks", static_cast<double>(bhs_.Hook_Count()))}});
    return true;
}

void HostedPlugin::Stop() {
    source_.Exports().Plugin_Unload();
    log_.Report_New_Lines(report_);
}

void HostedPlugin::Unload() {
    // The server's objects go while the scripts' code is still loaded.
    world_->Destroy_All_Objects();
    // world_ comes from Load, so Unload must only follow a successful Load; Abandon guards this
    // through loaded_.
    source_.Unload();
    loaded_ = false;
}

void HostedPlugin::Abandon() {
    if (!loaded_)
        return;
    if (described_)
        source_.Exports().Plugin_Unload();
    Unload();
}

} // namespace sim
