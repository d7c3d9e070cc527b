// Placeholder so the folder library has a source until the first backend-neutral module lands.
