#include "social/GuildMarkDownloader.h"

CGuildMarkDownloader::CGuildMarkDownloader() = default;
CGuildMarkDownloader::~CGuildMarkDownloader() = default;
