// From a command line to a running game: folders, settings and the engine's configuration,
// then the window loop or the headless script. main.cpp is only a call of launch().
#pragma once

#include "App.h"
#include "CommandLine.h"

#include <filesystem>
#include <optional>
#include <string>

// The folder of the running binary (its settings.json and assets/ lie beside it).
std::filesystem::path binaryFolder();

// Builds the configuration; on a problem (unreadable settings, a folder that can't be made)
// returns nothing and sets error.
std::optional<AppConfig> makeAppConfig(const CommandLine& cl, const std::filesystem::path& binaryDir,
                                       std::string& error);

// Runs the game as the command line says; returns the process's exit status.
int launch(const std::vector<std::string>& args);
