// Placeholder so the folder library has a source until its first module lands.
