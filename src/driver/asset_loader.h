// Start-up's loader of the asset handles (assets/asset_handles.h): only
// start-up, the benchmark and their tests call it; a scene never does.
#pragma once
#include <string>
#include <vector>

// Starts decoding the catalogue's files on worker threads, so that the
// decoding runs alongside the rest of start-up; load_assets takes them (and
// starts the decoding itself when nobody has). A start-up that ends before
// load_assets stops it: the workers are joined, their surfaces freed.
void assets_start_decoding(void);
void assets_stop_decoding(void);

// Loads every asset in the catalogue's order. Returns true when all of them
// loaded; otherwise the failures have been reported on standard output.
bool load_assets(void);

// Every load's file as a path from the working directory ("GFX/kei0.png"),
// in the catalogue's order: a file loaded three times is there three times.
std::vector<std::string> asset_file_paths(void);
