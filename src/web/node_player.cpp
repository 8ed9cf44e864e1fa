// puzzle2d.js: the player built for node, for checking under WebAssembly what the browser runs
// (the tests compare its traces with the native player's stored hashes) and for replaying a
// run recorded on a phone. It takes `run` with the native options that draw no picture and
// writes the same trace, byte for byte; files are the host's own (node's file system).
// Exit status as the native player's: 0 success, 1 the run failed, 2 bad arguments or a bad file.
#include "app/registry.h"
#include "app/run_command.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

namespace {

int run_player(int argc, char** argv) {
  using namespace p2d::app;
  CLI::App cli{"puzzle2d (node build): runs 2D physics puzzle scenes headless, repeatably"};
  cli.require_subcommand(1, 1);
  RunCommand run;
  add_run_command(cli, run, false);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return 2;
  }
  const p2d::Registry& registry = player_registry();
  return finish_run_command(
      run, [&](const RunOptions& o) { return run_frames(o, registry, std::cerr, nullptr); });
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run_player(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "puzzle2d: stopped by an unexpected error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "puzzle2d: stopped by an unexpected error\n";
  }
  return 1;
}
