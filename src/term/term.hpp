// The whole terminal framework in one include: program loop, messages and commands, list, text input,
// progress bar, styles, and the off-screen grid.
#pragma once

#include "term/cmd.hpp"
#include "term/color.hpp"
#include "term/grid.hpp"
#include "term/help.hpp"
#include "term/item.hpp"
#include "term/key_binding.hpp"
#include "term/list.hpp"
#include "term/msg.hpp"
#include "term/paginator.hpp"
#include "term/picture.hpp"
#include "term/program.hpp"
#include "term/progress_bar.hpp"
#include "term/style.hpp"
#include "term/text_input.hpp"
#include "term/width.hpp"
