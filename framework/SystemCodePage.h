#pragma once
// Puts the character-aware string searches into the system's ANSI code page.

void UseSystemCodePageForSearches();
