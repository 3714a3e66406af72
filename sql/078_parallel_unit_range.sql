-- The unit-range test reads only its argument and a session setting, so
-- parallel workers may run it: statistics over a whole unit then plan in
-- parallel. Databases made before it was declared so get the mark here.
ALTER FUNCTION uf_isinunitrange(text) PARALLEL SAFE;
