// velora-export: the headless exporter (see exporter.h, or run with --help).
#include "cli/exporter.h"

int main(int argc, char** argv) { return velora::cli::RunExporter(argc, argv); }
