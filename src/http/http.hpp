#pragma once
// Everything a command needs to talk to Tarvello, in one include.

#include "http/client.hpp"
#include "http/mime.hpp"
#include "http/request.hpp"
#include "http/sniff.hpp"
#include "http/transfer.hpp"
#include "http/url.hpp"
