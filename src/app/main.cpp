// puzzle2d: the player. Runs scenes headless (run), in a window (play), the demo gallery (demo,
// also what a bare `puzzle2d` does), the scene editor (edit) and the designer's tools (validate,
// bake, components, schema). Exit status: 0 success, 1 the run failed, 2 bad arguments or a bad
// file. No input ends the program with a signal: an exception that escapes a command is
// reported and gives 1.
#include "app/bake.h"
#include "app/demo.h"
#include "app/edit.h"
#include "app/leak_suppressions.h"
#include "app/play.h"
#include "app/registry.h"
#include "app/run.h"
#include "app/run_command.h"
#include "app/tools.h"
#include "platform/io/scene_schema.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kBadArguments = 2;
constexpr int kFailed = 1;

// Declares the subcommands with their options first, then parses, then runs the one that was
// named. CLI11 writes the parsed values through references to these locals, so each must stay
// alive and in place until cli.parse has returned.
int run_player(int argc, char** argv) {
  using namespace p2d::app;
  CLI::App cli{"puzzle2d: runs 2D physics puzzle scenes headless or in a window, and checks them"};
  // None is allowed as well as one: a bare call passes every test below and ends in the demo at
  // the bottom.
  cli.require_subcommand(0, 1);

  RunCommand run;
  add_run_command(cli, run, true);

  PlayOptions play;
  auto* play_cmd = cli.add_subcommand("play", "Play a scene in a window");
  play_cmd->add_option("scene", play.scene, "Scene file (.json)")->required();
  play_cmd
      ->add_option("--frames", play.frames,
                   "Quit after this many frames (for scripted checks; default: never)")
      ->check(CLI::NonNegativeNumber);
  // The file is looked for during parsing, so a missing one is a bad argument and gives 2 before
  // any window opens.
  play_cmd->add_option("--input", play.input, "Also feed this input script")
      ->check(CLI::ExistingFile);
  play_cmd->add_option("--screenshot", play.screenshot,
                       "Write the last frame as a PNG when the window closes");

  DemoOptions demo;
  auto* demo_cmd = cli.add_subcommand("demo", "Run every demo scene; write pictures and a table");
  demo_cmd->add_option("--out", demo.out, "Output folder (default out/demo)");
  demo_cmd->add_option("--scenes", demo.scenes,
                       "Folder of demo scenes (default: scenes/ here, else the installed scenes)");
  // The check refuses 0, so the default of 0, which stands for the machine's thread count, is
  // reached only by leaving the option out.
  demo_cmd
      ->add_option("--jobs", demo.jobs,
                   "Scenes run at once (default: the number of hardware threads); the pictures "
                   "and the table are the same for any number")
      ->check(CLI::PositiveNumber);

  std::vector<std::string> to_validate;
  auto* validate_cmd =
      cli.add_subcommand("validate", "Load scenes, run the editor checks, print every problem");
  validate_cmd
      ->add_option("paths", to_validate,
                   "Scene files, input scripts, or folders (every .json under them)")
      ->required();

  std::vector<std::string> to_bake;
  std::string bake_out;
  auto* bake_cmd = cli.add_subcommand(
      "bake", "Open scenes as the editor does (shapes built, checks run) and save them");
  bake_cmd->add_option("scenes", to_bake, "Scene files")->required();
  bake_cmd->add_option("--out", bake_out, "Write the baked scenes here instead of in place");

  EditOptions edit;
  auto* edit_cmd = cli.add_subcommand(
      "edit", "Edit a scene in the editor's window, or apply a command file to it");
  edit_cmd->add_option("scene", edit.scene, "Scene file (.json)")->required();
  edit_cmd->add_option("--commands", edit.commands,
                       "Apply the edits of this command file without a window (docs/editor.md)");
  auto* edit_save = edit_cmd->add_option(
      "--save", edit.save, "With --commands: write the edited scene here after the last command");
  auto* edit_in_place = edit_cmd->add_flag(
      "--in-place", edit.in_place, "With --commands: write the edited scene over SCENE");
  // Giving both becomes a parse error, so the batch run never has to choose between two targets
  // for the finished scene.
  edit_save->excludes(edit_in_place);
  // Negative counts are refused, so the default of -1, which runs until the window is closed,
  // comes only from leaving the option out.
  edit_cmd
      ->add_option("--frames", edit.frames,
                   "The window: quit after this many frames (for scripted checks; default: never)")
      ->check(CLI::NonNegativeNumber);
  edit_cmd->add_option("--screenshot", edit.screenshot,
                       "The window: write a picture of it as a PNG when it closes");

  std::string type;
  auto* components_cmd =
      cli.add_subcommand("components", "Describe the component types a scene can use");
  components_cmd->add_option("type", type, "One type (default: all)");

  auto* schema_cmd = cli.add_subcommand("schema", "Print a JSON Schema of scene files");

  // The order of the handlers matters: CLI11 derives both help requests from ParseError, so with
  // that handler first --help would return 2. For help, cli.exit prints the text and returns 0;
  // for a real error it prints the message, and its own code is dropped in favour of 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return kBadArguments;
  }

  const p2d::Registry& registry = player_registry();
  // A subcommand converts to true when it was named on the command line, and at most one can be.
  if (*run.command) {
    run.options.progress = true;
    return finish_run_command(
        run, [&](const RunOptions& o) { return run_headless(o, registry, std::cerr); });
  }
  if (*play_cmd) return play_scene(play, registry, std::cerr);
  if (*validate_cmd) return validate_scenes(to_validate, registry, std::cout, std::cerr);
  if (*edit_cmd) {
    // The parser accepts these options without --commands, but the window reads neither of them;
    // refusing here keeps them from being silently ignored.
    if (edit.commands.empty() && (!edit.save.empty() || edit.in_place)) {
      std::cerr << "puzzle2d edit: --save and --in-place go with --commands\n";
      return kBadArguments;
    }
    return edit_scene(edit, registry, std::cout, std::cerr);
  }
  if (*bake_cmd) return bake_scenes(to_bake, bake_out, registry, std::cout, std::cerr);
  if (*components_cmd) return describe_components(type, registry, std::cout, std::cerr);
  if (*schema_cmd) {
    std::cout << p2d::scene_schema(registry);
    return 0;
  }
  // Reached by `demo` and by a bare call alike, which is why demo_cmd is not tested; without the
  // subcommand the options keep their defaults.
  return run_demo(demo, registry, std::cout, std::cerr);
}

}  // namespace

// An exception leaving main would call std::terminate, which by default aborts the process with a
// signal. Both handlers print and fall through to the return at the end, so such a run exits with
// 1.
int main(int argc, char** argv) {
  // Every command reports bad input itself; what arrives here is a fault of the player, said as
  // such rather than left to end the process.
  try {
    return run_player(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "puzzle2d: stopped by an unexpected error: " << e.what() << "\n";
  } catch (...) {
    // Something thrown that is not a std::exception has no what() to print.
    std::cerr << "puzzle2d: stopped by an unexpected error\n";
  }
  return kFailed;
}
